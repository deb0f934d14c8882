// library_pin.cpp -- sanitizer builds keep every library of the run loaded until the process ends
#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

#include "internal.h"

#if defined(__SANITIZE_ADDRESS__)
#define KIT_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIT_LEAK_CHECKED 1
#endif
#endif

namespace kit::detail {

#ifdef KIT_LEAK_CHECKED

// LeakSanitizer looks for leaks at exit. When SDL unloads the GL driver (or a sound back end)
// at shut-down, what that library still holds is no longer reachable from its globals and is
// reported as a leak from a module that is gone, with no name to suppress it by, where it could
// hide a leak of ours. Kept loaded, such memory stays reachable, and a real leak of the library
// is reported under the library's name.
void KeepLibrariesLoaded() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] == '/') {
          static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
        }
        return 0;
      },
      &names);
  // Outside the walk, which holds the loader's lock.
  for (const std::string& name : names) {
    void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    if (handle != nullptr) dlclose(handle);
  }
}

#else

void KeepLibrariesLoaded() {}

#endif

}  // namespace kit::detail
