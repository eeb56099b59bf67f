# Platform tests: the stand-ins of Windows objects and services, tested directly; labelled "threads"
# so that CI also runs them under ThreadSanitizer.
qorcore_test_area(Platform PROPERTIES LABELS threads)
