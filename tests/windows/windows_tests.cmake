# The unit tests of the Windows build: one program, run under Wine by
# tests/windows/run.sh. It takes the tests that need no POSIX process, signal
# or child-program machinery (those have Windows forms tested through the
# program itself in run.sh), nor Python, nor live output (not part of the
# Windows build). Paths to the sources are given as Wine sees them.
set(windows_test_sources
  text/report_test.cpp math/euler_test.cpp math/vector_math_test.cpp
  capture/capture_sample_test.cpp capture/sample_storage_test.cpp
  export/csv_export_test.cpp export/number_text_test.cpp
  quality/plot_series_test.cpp quality/take_trim_test.cpp app/statistics_job_test.cpp
  output/destination_test.cpp output/vmc_axes_test.cpp
  runtime/input_test.cpp runtime/room_test.cpp runtime/session_ops_test.cpp
  runtime/tracking_test.cpp
  takes/take_file_test.cpp)
file(GLOB panels_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/panels/*.cpp)
list(TRANSFORM windows_test_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
add_executable(telvane_windows_tests ${windows_test_sources} ${panels_tests})
target_link_libraries(telvane_windows_tests PRIVATE telvane_jobs telvane_takes telvane_panels
                      telvane_quality telvane_output telvane_export telvane_capture telvane_math
                      telvane_runtime telvane_test_support GTest::gmock_main)
target_compile_definitions(telvane_windows_tests PRIVATE
  TELVANE_SOURCE_DIR="Z:${PROJECT_SOURCE_DIR}"
  TELVANE_FIXTURES_DIR="Z:${CMAKE_CURRENT_SOURCE_DIR}/export/fixtures")
