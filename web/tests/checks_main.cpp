// The backends' tests in the page (checks.html): GoogleTest's report goes to the console and to
// the page; the result is in window.orvanelChecks ({failed: N}).
#include <emscripten.h>

#include <gtest/gtest.h>

namespace {

EM_JS(void, orvanel_checks_done, (int failed, int total), {
  window.orvanelChecks = {failed : failed, total : total};
  document.getElementById("checks-result").textContent = JSON.stringify(window.orvanelChecks);
});

} // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  int code = RUN_ALL_TESTS();
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  orvanel_checks_done(code == 0 ? 0 : std::max(1, unit.failed_test_count()),
                      unit.total_test_count());
  return 0;
}
