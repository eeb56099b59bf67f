# Notifications tests, also run under ThreadSanitizer.
qorcore_test_area(Notifications PROPERTIES LABELS threads)
