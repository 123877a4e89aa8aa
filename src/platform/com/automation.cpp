// Apartments, the class registry and the late-bound call helpers.
#include "platform/com/automation.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "platform/com/regexp_component.h"

using quorvane::NewRegExpComponent;

namespace {

// How many times the current thread has entered its apartment.
thread_local int apartmentEntries = 0;

struct RegisteredClass {
  std::u16string_view progId;
  IDispatch* (*create)();
};

constexpr RegisteredClass kClasses[] = {
    {u"VBScript.RegExp", &NewRegExpComponent},
};

// Every public helper goes through here. A null `result` (as PutProperty passes) makes Invoke
// write into `scratch`, so the object always has a place for its result. Exceptions thrown by the
// object become failure codes, and a failed call empties `result` again, so nothing Invoke wrote
// partway leaks out.
HRESULT Call(IDispatch* object, const char16_t* name, WORD flags, const Variant* args, unsigned count,
             Variant* result) {
  if (result != nullptr) *result = Variant();
  if (object == nullptr || name == nullptr) return E_POINTER;
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = object->GetIDsOfNames(name, &id);
  if (FAILED(hr)) return hr;
  Variant scratch;
  try {
    hr = object->Invoke(id, flags, args, count, result != nullptr ? result : &scratch);
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  } catch (...) {
    hr = DISP_E_EXCEPTION;
  }
  if (FAILED(hr) && result != nullptr) *result = Variant();
  return hr;
}

}  // namespace

BStr::BStr(std::u16string units) {
  // An empty value keeps the static u"" and no owner, so OffsetIn never finds it inside another
  // value.
  if (units.empty()) return;
  auto owned = std::make_shared<const std::u16string>(std::move(units));
  data_ = owned->data();
  size_ = owned->size();
  owner_ = std::move(owned);
}

BStr BStr::Stretch(std::size_t offset, std::size_t count) const {
  BStr part;
  // Offset and count are clamped in turn: with 8 units, Stretch(6, 5) gives offset 6 and count 2.
  offset = std::min(offset, size_);
  count = std::min(count, size_ - offset);
  if (count == 0) return part;
  // The part shares the whole's owner, so the units stay alive as long as either value does.
  part.owner_ = owner_;
  part.data_ = data_ + offset;
  part.size_ = count;
  return part;
}

std::optional<std::size_t> BStr::OffsetIn(const BStr& whole) const noexcept {
  // Only a stretch of the same owned units counts. For u"<b>x</b>" and its Stretch(3, 1), the
  // difference of the data pointers gives 3.
  if (owner_ == nullptr || owner_ != whole.owner_ || data_ < whole.data_) return std::nullopt;
  const auto offset = static_cast<std::size_t>(data_ - whole.data_);
  if (offset + size_ > whole.size_) return std::nullopt;
  return offset;
}

HRESULT CoInitialize(void*) {
  // The count is per thread, so each thread has to enter its own apartment before creating
  // objects.
  return apartmentEntries++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (apartmentEntries > 0) --apartmentEntries;
}

HRESULT CreateObject(const char16_t* progId, DispatchPtr* object) {
  if (object == nullptr) return E_POINTER;
  // Cleared first, so every failure leaves `*object` empty.
  object->reset();
  if (progId == nullptr) return E_INVALIDARG;
  if (apartmentEntries == 0) return CO_E_NOTINITIALIZED;
  for (const RegisteredClass& c : kClasses) {
    // An exact comparison: a ProgID spelled in other case is not found.
    if (c.progId == progId) {
      IDispatch* created = nullptr;
      try {
        created = c.create();
      } catch (...) {
        created = nullptr;
      }
      if (created == nullptr) return E_FAIL;
      *object = DispatchPtr::Adopt(created);
      return S_OK;
    }
  }
  return CO_E_CLASSSTRING;
}

HRESULT GetProperty(IDispatch* object, const char16_t* name, Variant* result,
                    std::initializer_list<Variant> args) {
  return Call(object, name, DISPATCH_PROPERTYGET, args.begin(), static_cast<unsigned>(args.size()), result);
}

HRESULT PutProperty(IDispatch* object, const char16_t* name, const Variant& value) {
  return Call(object, name, DISPATCH_PROPERTYPUT, &value, 1, nullptr);
}

HRESULT CallMethod(IDispatch* object, const char16_t* name, Variant* result,
                   std::initializer_list<Variant> args) {
  return Call(object, name, DISPATCH_METHOD, args.begin(), static_cast<unsigned>(args.size()), result);
}
