#!/bin/sh
# Runs a make goal of this tree (default: test) inside a minimal Debian 13
# system: `make test-debian13` calls it.
#
#   tools/debian13.sh BUILD_DIR [GOAL...]
#
# The system is made once with debootstrap in BUILD_DIR/debian13 and reused;
# the Makefile installs inside it what the goal needs, as on any machine.
# The tree is seen inside read-only at /src, and the goal builds in a folder
# of the chroot's own, so the host's build folders are never touched.
#
# Everything runs in mount and process namespaces of its own: the mounts
# below exist only there and vanish with the last process, and every
# process started inside is ended when this script ends, however it ends.
set -eu

if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD_DIR [GOAL...]" >&2
  exit 2
fi
src=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
shift
[ $# -gt 0 ] || set -- test
root=$build/debian13
mirror=${DEBIAN13_MIRROR:-http://deb.debian.org/debian}

if [ "$(id -u)" -ne 0 ]; then
  echo "debian13: debootstrap and chroot need root: run it as root or with sudo" >&2
  exit 1
fi

# An interrupted debootstrap leaves a system that looks whole but is not:
# the mark is written only once the system is complete.
if [ ! -f "$root/.quorvane-ready" ]; then
  rm -rf "$root"
  echo "debian13: making a minimal Debian 13 system in $root"
  debootstrap --variant=minbase trixie "$root" "$mirror" >"$build/debian13.log" 2>&1 || {
    tail -n 20 "$build/debian13.log" >&2
    echo "debian13: debootstrap failed (whole log in $build/debian13.log)" >&2
    exit 1
  }
  touch "$root/.quorvane-ready"
fi
cp /etc/resolv.conf "$root/etc/resolv.conf"

export src root
exec unshare --mount --pid --fork --propagation private sh -eu -c '
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs shm "$root/dev/shm"
  mount -t tmpfs tmp "$root/tmp"
  mkdir -p "$root/src"
  mount --bind "$src" "$root/src"
  mount -o remount,bind,ro "$root/src"
  chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive sh -eu -c "
      command -v make >/dev/null || { apt-get update -qq && apt-get install -y -qq --no-install-recommends make >/dev/null; }
      exec make -C /src BUILD=/var/cache/quorvane-build \"\$@\"" make "$@"
' debian13 "$@"
