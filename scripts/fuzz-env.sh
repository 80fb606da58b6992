# What every fuzz run shares (sourced by run-fuzzers.sh and fuzz-long.sh, with $root the source tree):
# a leak is a finding like a crash, except the named third-party ones of the suppressions file.
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1
export QT_QPA_PLATFORM=offscreen
fuzz_flags=(-rss_limit_mb=4096 -detect_leaks=1)
