# hardening.cmake -- compiles and links with the hardening flags of Debian's own builds, as
# dpkg-buildflags gives them (with every hardening feature on); the build type keeps choosing the
# optimisation and the debug information. Left out of the sanitizer and fuzzer builds.
option(KESTRUNE_HARDENING "Compile and link with the hardening flags dpkg-buildflags gives" ON)
find_program(KESTRUNE_DPKG_BUILDFLAGS dpkg-buildflags)
if(KESTRUNE_HARDENING AND NOT KESTRUNE_SANITIZE AND NOT KESTRUNE_FUZZ)
  if(NOT KESTRUNE_DPKG_BUILDFLAGS)
    message(WARNING "dpkg-buildflags not found: built without the hardening flags "
                    "(scripts/setup.sh installs dpkg-dev)")
  else()
    function(kestrune_buildflags kind out)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${KESTRUNE_DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
      separate_arguments(flags UNIX_COMMAND "${flags}")
      list(FILTER flags EXCLUDE REGEX "^-O|^-g$|^-ffile-prefix-map=")
      set(${out} ${flags} PARENT_SCOPE)
    endfunction()
    kestrune_buildflags(CPPFLAGS cppflags)
    kestrune_buildflags(CXXFLAGS cxxflags)
    kestrune_buildflags(CFLAGS cflags)
    kestrune_buildflags(LDFLAGS ldflags)
    list(TRANSFORM cxxflags REPLACE "(.+)" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
    list(TRANSFORM cflags REPLACE "(.+)" "$<$<COMPILE_LANGUAGE:C>:\\1>")
    add_compile_options(${cppflags} ${cxxflags} ${cflags})
    add_link_options(${ldflags})
  endif()
endif()
