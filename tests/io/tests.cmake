# Stream tests: interfaces, filters, files, data streams, Base64, pipes and adapters. The pipe and
# thread tests run under ThreadSanitizer too, through the "threads" label.
qorcore_test_area(io PROPERTIES LABELS threads)
