# Debian packages of the installed library, made by `cpack -G DEB` in the
# build folder:
#   libqzhtml-dev  the archives, headers, CMake package and pkg-config files;
#                  it depends on the Debian -dev packages that provide the
#                  pkg-config modules the libraries link (found with dpkg);
#   qzhtml-tools   the command-line programs; their shared-library
#                  dependencies come from dpkg-shlibdeps.
# The libraries are static archives, so no runtime library package exists.

function(_qz_debian_package_of_module module out)
  set(${out} "" PARENT_SCOPE)
  execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --variable=pcfiledir ${module}
    OUTPUT_VARIABLE dir OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR dir STREQUAL "")
    return()
  endif()
  get_filename_component(pc "${dir}/${module}.pc" REALPATH)
  execute_process(COMMAND dpkg-query -S "${pc}" OUTPUT_VARIABLE owner ERROR_QUIET RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 AND NOT pc STREQUAL "${dir}/${module}.pc")
    # dpkg knows the file by the path it installed, which may be the link.
    execute_process(COMMAND dpkg-query -S "${dir}/${module}.pc" OUTPUT_VARIABLE owner ERROR_QUIET RESULT_VARIABLE rc)
  endif()
  if(rc EQUAL 0 AND owner MATCHES "^([^:, ]+)")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  endif()
endfunction()

function(qz_debian_packages)
  find_program(QZ_DPKG_QUERY dpkg-query)
  if(NOT QZ_DPKG_QUERY)
    return()
  endif()
  get_property(modules GLOBAL PROPERTY QZ_PACKAGE_MODULES)
  set(depends)
  foreach(m ${modules})
    # Version constraints ("glib-2.0 >= 2.56") name the module first.
    string(REGEX REPLACE "[ <>=].*$" "" m "${m}")
    _qz_debian_package_of_module(${m} p)
    if(p STREQUAL "")
      message(WARNING "no Debian package provides the pkg-config module ${m}: libqzhtml-dev does not depend on it")
    else()
      list(APPEND depends ${p})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES depends)
  list(SORT depends)
  list(JOIN depends ", " depends)

  set(CPACK_PACKAGE_NAME qzhtml)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "HTML and CSS parsing, layout, painting and printing")
  set(CPACK_PACKAGE_CONTACT "QzHtml developers")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "QzHtml developers")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL dev tools)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_DEV_PACKAGE_NAME libqzhtml-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${depends}")
  set(CPACK_COMPONENT_DEV_DESCRIPTION "QzHtml: static libraries, headers, CMake and pkg-config files")
  set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME qzhtml-tools)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION text)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SHLIBDEPS ON)
  set(CPACK_COMPONENT_TOOLS_DESCRIPTION "QzHtml: qzrender, qzview, qzedit, rtf2html and qzreport")
  include(CPack)
endfunction()
