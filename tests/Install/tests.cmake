# Installs the library into a temporary prefix, builds a tiny client against it, with the CMake
# package and with pkg-config, and the README's quick start, and starts the installed self-test
# program. Left out of sanitizer builds, whose library needs the sanitizer runtime.
if(NOT QORCORE_SANITIZE)
  add_test(NAME Install.ClientBuildsAgainstInstalledPackage
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-install.sh ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_LIST_DIR}/client
            ${PROJECT_SOURCE_DIR}/README.md)
  set_tests_properties(Install.ClientBuildsAgainstInstalledPackage PROPERTIES TIMEOUT 300)
endif()
# The programs QorCore builds by default as a sub-project and as a sanitizer build (configured only).
add_test(NAME Install.DefaultsOfSubProjectAndSanitizerBuilds
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check-defaults.sh ${PROJECT_SOURCE_DIR})
set_tests_properties(Install.DefaultsOfSubProjectAndSanitizerBuilds PROPERTIES TIMEOUT 300)
