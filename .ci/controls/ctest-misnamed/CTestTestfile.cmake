# A test list whose first GoogleTest test runs with another test's filter.
add_test([=[Sine.Passes]=] "/bin/true" "--gtest_filter=Sine.Skipped")
add_test([=[Sine.Skipped]=] "/bin/true" "--gtest_filter=Sine.Skipped")
add_test([=[Sine.Missing]=] "/bin/true" "--gtest_filter=Sine.Missing")
add_test([=[vemo_sine_proof]=] "/bin/true" "prove.py")
add_test([=[vemo_sine_model]=] "/bin/true" "prove.py" "--model")
add_test([=[vemo_expected_file]=] "/bin/true" "expected_file.py")
