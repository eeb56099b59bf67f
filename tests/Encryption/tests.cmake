# Encryption tests: the encryptor and stored passwords, each test with a store of its own; also run
# under ThreadSanitizer for the acquisition error that threads share.
qorcore_test_area(Encryption PROPERTIES LABELS threads)
