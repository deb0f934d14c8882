// kit_leak_check_test.cpp -- in sanitizer builds the libraries a run of the kit brought in (GL
// driver, window system, sound) stay loaded after it shuts down, so that what they still hold
// at exit is either reachable or reported under their own names.
#include <gtest/gtest.h>
#include <link.h>

#include <set>
#include <string>

#include "kit.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakChecked = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLeakChecked = true;
#else
constexpr bool kLeakChecked = false;
#endif
#else
constexpr bool kLeakChecked = false;
#endif

std::set<std::string> LoadedLibraries() {
  std::set<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] == '/') {
          static_cast<std::set<std::string>*>(out)->insert(info->dlpi_name);
        }
        return 0;
      },
      &names);
  return names;
}

TEST(LeakCheckedBuild, LibrariesARunLoadedStayLoadedAfterShutdown) {
  if (!kLeakChecked) GTEST_SKIP() << "only sanitizer builds keep them";
  const std::set<std::string> before = LoadedLibraries();
  kit::UseScriptedDriver(kit::ScriptedOptions{});
  ASSERT_TRUE(kit::Init());
  // A drawn frame brings in the driver's shader compiler as well.
  kit::DrawText(10, 10, "Kestrune", kit::Colour(255, 255, 255), kit::kDefaultFont);
  kit::Present();
  const std::set<std::string> during = LoadedLibraries();
  kit::Shutdown();
  const std::set<std::string> after = LoadedLibraries();
  int brought = 0;
  for (const std::string& name : during) {
    if (before.count(name) != 0) continue;
    ++brought;
    EXPECT_EQ(after.count(name), 1u) << name << " was unloaded";
  }
  // The GL context alone needs a driver the program does not link.
  EXPECT_GT(brought, 0);
}

}  // namespace
