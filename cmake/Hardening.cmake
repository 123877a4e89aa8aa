# The distribution's hardening for the plain build, the one `make package`
# and `make install` take: stack protector, fortified functions, read-only
# relocations with immediate binding, PIE, stack-clash and control-flow
# protection. The sanitizer builds keep their own flags and do not include
# this.
#
# On Debian the flags come from dpkg-buildflags with every hardening feature
# on, so the build follows what the distribution changes from one release to
# the next (Debian 13's adds stack-clash and control-flow protection itself,
# for instance). Elsewhere the same features are spelled out here.
include(CheckCXXCompilerFlag)

find_program(QUORVANE_DPKG_BUILDFLAGS dpkg-buildflags)
mark_as_advanced(QUORVANE_DPKG_BUILDFLAGS)

function(quorvane_dpkg_buildflags variable out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${QUORVANE_DPKG_BUILDFLAGS} --get ${variable}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

if(QUORVANE_DPKG_BUILDFLAGS)
  quorvane_dpkg_buildflags(CPPFLAGS cppflags)
  quorvane_dpkg_buildflags(CXXFLAGS cxxflags)
  quorvane_dpkg_buildflags(LDFLAGS ldflags)
  set(compile_flags ${cppflags} ${cxxflags})
  # The build type chooses optimisation and debug information, and the
  # mapping of build paths below names this tree's folders: dpkg-buildflags
  # maps whatever folder it was called in.
  list(FILTER compile_flags EXCLUDE REGEX "^-O|^-g|-prefix-map=")
else()
  set(compile_flags -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
  set(ldflags -Wl,-z,relro -Wl,-z,now)
  # Executables and the objects linked into them are position-independent;
  # the web view's module is so anyway, as every shared object.
  add_compile_options($<$<NOT:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,MODULE_LIBRARY>>:-fPIE>)
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>)
endif()

# Debian 12's dpkg-buildflags leaves these two out; where the compiler has
# them for the target (control-flow protection is an x86 feature), they are
# added.
foreach(flag -fstack-clash-protection -fcf-protection)
  if(NOT flag IN_LIST compile_flags)
    string(MAKE_C_IDENTIFIER "QUORVANE_HAS${flag}" has_flag)
    check_cxx_compiler_flag(${flag} ${has_flag})
    if(${has_flag})
      list(APPEND compile_flags ${flag})
    endif()
  endif()
endforeach()

# The fortified functions need optimisation: at -O0 the compiler warns and
# fortifies nothing, so a Debug build goes without.
foreach(flag IN LISTS compile_flags)
  if(flag MATCHES "^-D_FORTIFY_SOURCE")
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
  else()
    add_compile_options(${flag})
  endif()
endforeach()
add_link_options(${ldflags})
