# Time tests: registered once per time zone, so every local-time conversion is checked in each.
foreach(zone UTC Europe/Berlin America/New_York Asia/Kolkata)
  string(REPLACE "/" "_" suffix ${zone})
  qorcore_test_area(Time SUFFIX _${suffix} PROPERTIES ENVIRONMENT TZ=${zone})
endforeach()
