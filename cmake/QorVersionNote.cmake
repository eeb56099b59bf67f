# qorcore_version_note(<target> TRANSLATIONS <pair>... STRINGS <table> <key> <value> ...):
# embeds the version note ".note.qor.version" (owner "Qor", type 1) in <target>. Each pair is the
# language and code page as eight hex digits ("040904b0"); each string triple names its table (a
# pair), the key and the value. The descriptor is the text "<sub-block>=<value>" line by line.
function(qorcore_version_note target)
  cmake_parse_arguments(ARG "" "" "TRANSLATIONS;STRINGS" ${ARGN})
  list(JOIN ARG_TRANSLATIONS " " pairs)
  set(text "\\VarFileInfo\\Translation=${pairs}\n")
  list(LENGTH ARG_STRINGS count)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE 0 ${last} 3)
      math(EXPR k "${i} + 1")
      math(EXPR v "${i} + 2")
      list(GET ARG_STRINGS ${i} table)
      list(GET ARG_STRINGS ${k} key)
      list(GET ARG_STRINGS ${v} value)
      string(APPEND text "\\StringFileInfo\\${table}\\${key}=${value}\n")
    endforeach()
  endif()
  string(LENGTH "${text}" size)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE ",$" "" bytes "${bytes}")
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_note.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT [=[
// Generated: the version note of @target@.
asm(".pushsection .note.qor.version,\"a\",@note\n"
    ".balign 4\n.long 4\n.long @size@\n.long 1\n.asciz \"Qor\"\n.balign 4\n"
    ".byte @bytes@\n"
    ".balign 4\n.popsection\n");
]=] @ONLY)
  target_sources(${target} PRIVATE ${source})
endfunction()
