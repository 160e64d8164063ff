#pragma once
// Test helpers: a temporary program folder, a fixed clock and a recording job view.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/AppContext.h"
#include "core/Clock.h"
#include "core/JobView.h"

namespace vellumark::testing {

// A fresh, empty folder removed again at the end of the test.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vellumark-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A context on a temporary program folder with the clock fixed at 5 December 2026 09:07:03.
struct TestContext {
    TestContext() : clock(MakeLocalTime(2026, 12, 5, 9, 7, 3)) {
        InitialiseSettings(ctx, home.Path());
        ctx.SetView(&view);
        ctx.SetClock(&clock);
    }
    TempFolder home;
    FixedClock clock;
    MemoryJobView view;
    AppContext ctx;
};

}  // namespace vellumark::testing
