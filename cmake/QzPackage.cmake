# The installed library: install rules, the CMake package (one imported
# target per library, QzHtml::QzHtml linking them all) and the pkg-config
# files.
#
# Nothing here lists units. qz_install_package(), called once at the end of
# the top-level CMakeLists.txt, walks every library target defined under
# Source/ and platform/, so a unit or platform library that lands later is
# installed and exported without changes here. For each such target it
#   - installs the archive and every header under the target's folder, below
#     one include root (include/qzhtml), keeping the paths the code includes
#     ("<unit>/<file>.h", "platform/<topic>/<file>.h");
#   - exports it as QzHtml::<target> with its include root and C++20;
#   - finds again, in the package's config, the outside libraries it links:
#     pkg_check_modules targets (PkgConfig::<PREFIX>) with the modules they
#     were made from, other imported targets (<Package>::<Name>) through
#     find_dependency(<Package>);
# A library that links a windowing toolkit (see QZ_WINDOWING_MODULES) stays
# out of the umbrella target and gets a pkg-config file of its own, so that
# programs that only render to images or PDF never link the toolkit.

include(GNUInstallDirs)

# The folders of the project that includes this file (the top-level
# CMakeLists.txt sets them; a tree that uses the helpers alone gets its own).
if(NOT DEFINED QZ_SOURCE_DIR)
  set(QZ_SOURCE_DIR ${PROJECT_SOURCE_DIR})
  set(QZ_BINARY_DIR ${PROJECT_BINARY_DIR})
endif()
include(CMakePackageConfigHelpers)

set(QZ_PACKAGE_NAME QzHtml)
set(QZ_PACKAGE_CONFIG_IN ${CMAKE_CURRENT_LIST_DIR}/QzHtmlConfig.cmake.in)
set(QZ_INCLUDE_ROOT ${CMAKE_INSTALL_INCLUDEDIR}/qzhtml)
# Archives go into a folder of their own: their names (libplat.a ...) are
# too plain for a shared lib folder.
set(QZ_ARCHIVE_DIR ${CMAKE_INSTALL_LIBDIR}/qzhtml)
set(QZ_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${QZ_PACKAGE_NAME})
set(QZ_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# The folders whose library targets make up the installed library.
set(QZ_PACKAGE_ROOTS ${QZ_SOURCE_DIR}/Source ${QZ_SOURCE_DIR}/platform)
# pkg-config modules of windowing toolkits (regular expressions).
set(QZ_WINDOWING_MODULES "^gtk" "^gdk" "^x11" "^xcb" "^wayland")
# pkg-config names of outside packages found by find_package whose module is
# not their lower-case name.
set(QZ_PKGCONFIG_OF_OpenSSL openssl)
set(QZ_PKGCONFIG_OF_CURL libcurl)
set(QZ_PKGCONFIG_OF_Freetype freetype2)
set(QZ_PKGCONFIG_OF_PNG libpng)
set(QZ_PKGCONFIG_OF_JPEG libjpeg)

# Every buildsystem target of <dir> and the folders below it.
function(_qz_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _qz_targets_below(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(_qz_under path roots out)
  set(found FALSE)
  foreach(root ${roots})
    string(FIND "${path}/" "${root}/" at)
    if(at EQUAL 0)
      set(found TRUE)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The link items of a target as names: $<LINK_ONLY:x> unwrapped, the
# install-side of $<BUILD_INTERFACE:..>/$<INSTALL_INTERFACE:..> kept, and
# CMake's directory markers dropped; aliases resolved.
function(_qz_link_items target out)
  set(items)
  get_target_property(type ${target} TYPE)
  set(props INTERFACE_LINK_LIBRARIES)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    list(APPEND props LINK_LIBRARIES)
  endif()
  foreach(prop ${props})
    get_target_property(values ${target} ${prop})
    if(NOT values)
      continue()
    endif()
    foreach(v ${values})
      if(v MATCHES "^::@")
        continue()
      elseif(v MATCHES "^\\$<LINK_ONLY:(.+)>$")
        set(v ${CMAKE_MATCH_1})
      elseif(v MATCHES "^\\$<INSTALL_INTERFACE:(.+)>$")
        set(v ${CMAKE_MATCH_1})
      elseif(v MATCHES "^\\$<BUILD_INTERFACE:")
        continue()
      elseif(v MATCHES "^\\$<")
        message(WARNING "${target}: the link item ${v} is left out of the pkg-config file")
        continue()
      endif()
      if(TARGET ${v})
        get_target_property(aliased ${v} ALIASED_TARGET)
        if(aliased)
          set(v ${aliased})
        endif()
      endif()
      list(APPEND items ${v})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES items)
  set(${out} ${items} PARENT_SCOPE)
endfunction()

# The pkg-config modules a pkg_check_modules(<prefix> ...) call asked for:
# its arguments as FindPkgConfig keeps them, keywords removed.
function(_qz_pkg_modules prefix out)
  if(NOT DEFINED CACHE{__pkg_config_arguments_${prefix}})
    message(FATAL_ERROR "PkgConfig::${prefix} was not made by pkg_check_modules: the package cannot find it again")
  endif()
  set(modules $CACHE{__pkg_config_arguments_${prefix}})
  list(REMOVE_ITEM modules REQUIRED QUIET NO_CMAKE_PATH NO_CMAKE_ENVIRONMENT_PATH IMPORTED_TARGET GLOBAL)
  set(${out} ${modules} PARENT_SCOPE)
endfunction()

# The package that made the imported target <NS>::<Name>: <NS> or <Name>,
# whichever find_package found.
function(_qz_package_of target out)
  get_property(found GLOBAL PROPERTY PACKAGES_FOUND)
  if(NOT target MATCHES "^([^:]+)::(.+)$")
    message(FATAL_ERROR "The installed library links the imported target ${target}, which names no package")
  endif()
  set(ns ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  if(ns IN_LIST found)
    set(${out} ${ns} PARENT_SCOPE)
  elseif(name IN_LIST found)
    set(${out} ${name} PARENT_SCOPE)
  else()
    message(FATAL_ERROR "The installed library links ${target}, but no package found by find_package is named ${ns} or ${name}")
  endif()
endfunction()

# Dependents before what they depend on: the order a static link needs.
function(_qz_link_order roots known out)
  set(done)
  set(order)
  # Depth-first post-order with an explicit stack of "enter" and "leave" marks.
  set(work)
  foreach(root ${roots})
    list(APPEND work "enter:${root}")
  endforeach()
  while(work)
    list(POP_FRONT work entry)
    string(REGEX REPLACE "^(enter|leave):" "" t "${entry}")
    if(entry MATCHES "^leave:")
      list(APPEND order ${t})
      continue()
    endif()
    if(t IN_LIST done)
      continue()
    endif()
    list(APPEND done ${t})
    set(next "leave:${t}")
    _qz_link_items(${t} items)
    foreach(i ${items})
      if(i IN_LIST known AND NOT i IN_LIST done)
        list(PREPEND next "enter:${i}")
      endif()
    endforeach()
    list(PREPEND work ${next})
  endwhile()
  list(REVERSE order)
  set(${out} ${order} PARENT_SCOPE)
endfunction()

# The outside requirements of <targets>: pkg-config modules, packages for
# find_dependency, and link flags that are neither.
function(_qz_outside_deps targets known modules_out packages_out flags_out)
  set(modules)
  set(packages)
  set(flags)
  foreach(t ${targets})
    _qz_link_items(${t} items)
    foreach(i ${items})
      if(i IN_LIST known)
        continue()
      elseif(TARGET ${i} OR i MATCHES "::")
        # Imported targets made in a unit's folder without GLOBAL are not
        # visible here: their names tell enough.
        if(TARGET ${i})
          get_target_property(imported ${i} IMPORTED)
          if(NOT imported)
            message(FATAL_ERROR "${t} links ${i}, which is built here but not part of the installed library")
          endif()
        endif()
        if(i MATCHES "^PkgConfig::(.+)$")
          _qz_pkg_modules(${CMAKE_MATCH_1} m)
          list(APPEND modules ${m})
          list(APPEND packages "PkgConfig::${CMAKE_MATCH_1}")
        else()
          _qz_package_of(${i} p)
          list(APPEND packages ${p})
          if(DEFINED QZ_PKGCONFIG_OF_${p})
            list(APPEND modules ${QZ_PKGCONFIG_OF_${p}})
          elseif(p STREQUAL "Threads")
            list(APPEND flags -pthread)
          else()
            string(TOLOWER ${p} m)
            list(APPEND modules ${m})
          endif()
        endif()
      elseif(i MATCHES "^-")
        list(APPEND flags ${i})
      elseif(IS_ABSOLUTE ${i})
        message(WARNING "${t} links ${i} by its path: the installed package is tied to it")
        list(APPEND flags ${i})
      else()
        list(APPEND flags -l${i})
      endif()
    endforeach()
    get_target_property(options ${t} INTERFACE_LINK_OPTIONS)
    if(options)
      foreach(o ${options})
        if(o MATCHES "^\\$<")
          message(WARNING "${t}: the link option ${o} is left out of the pkg-config file")
        else()
          list(APPEND flags ${o})
        endif()
      endforeach()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES modules)
  list(REMOVE_DUPLICATES packages)
  list(REMOVE_DUPLICATES flags)
  set(${modules_out} ${modules} PARENT_SCOPE)
  set(${packages_out} ${packages} PARENT_SCOPE)
  set(${flags_out} ${flags} PARENT_SCOPE)
endfunction()

# Writes <file>.pc for <libs> (already in link order). The archives are
# static and the Debian libraries shared, so a program's link needs every
# one of them whether or not it links statically: they go into Requires and
# Libs, which "pkg-config --cflags --libs" gives. (Requires.private and
# Libs.private would need "--static", which also asks for the private link
# flags of each Debian library, naming archives that Debian does not
# install, so the link fails.)
function(_qz_write_pc file name description requires libs modules flags)
  file(RELATIVE_PATH up /prefix/${QZ_PKGCONFIG_DIR} /prefix)
  string(REGEX REPLACE "/$" "" up "${up}")
  file(RELATIVE_PATH archives /prefix /prefix/${QZ_ARCHIVE_DIR})
  file(RELATIVE_PATH includes /prefix /prefix/${QZ_INCLUDE_ROOT})
  list(TRANSFORM libs PREPEND -l)
  list(APPEND requires ${modules})
  list(JOIN requires " " requires)
  list(JOIN libs " " libs)
  list(JOIN flags " " flags)
  set(text "prefix=\${pcfiledir}/${up}\nlibdir=\${prefix}/${archives}\nincludedir=\${prefix}/${includes}\n\n")
  string(APPEND text "Name: ${name}\nDescription: ${description}\nVersion: ${PROJECT_VERSION}\n")
  if(requires)
    string(APPEND text "Requires: ${requires}\n")
  endif()
  string(APPEND text "Cflags: -I\${includedir}\nLibs: -L\${libdir} ${libs} ${flags}\n")
  file(CONFIGURE OUTPUT ${QZ_BINARY_DIR}/package/${file}.pc CONTENT "${text}" @ONLY)
  install(FILES ${QZ_BINARY_DIR}/package/${file}.pc DESTINATION ${QZ_PKGCONFIG_DIR} COMPONENT dev)
endfunction()

function(qz_install_package)
  _qz_targets_below(${QZ_SOURCE_DIR} all)
  set(libs)
  foreach(t ${all})
    get_target_property(type ${t} TYPE)
    get_target_property(dir ${t} SOURCE_DIR)
    _qz_under(${dir} "${QZ_PACKAGE_ROOTS}" inside)
    if(inside AND type MATCHES "^(STATIC|SHARED|INTERFACE)_LIBRARY$")
      list(APPEND libs ${t})
    endif()
  endforeach()

  # The folders in the source tree that a target puts on its include path.
  set(roots)
  foreach(t ${libs})
    get_target_property(dirs ${t} INTERFACE_INCLUDE_DIRECTORIES)
    if(NOT dirs)
      continue()
    endif()
    set(rewritten)
    foreach(d ${dirs})
      _qz_under(${d} "${QZ_SOURCE_DIR};${QZ_BINARY_DIR}" local)
      if(local AND NOT d MATCHES "^\\$<")
        list(APPEND roots ${d})
        list(APPEND rewritten "$<BUILD_INTERFACE:${d}>")
      else()
        list(APPEND rewritten "${d}")
      endif()
    endforeach()
    set_property(TARGET ${t} PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${rewritten}")
  endforeach()
  list(REMOVE_DUPLICATES roots)

  # Headers: each target's folder once, below the include root that holds it.
  set(header_dirs)
  foreach(t ${libs})
    get_target_property(dir ${t} SOURCE_DIR)
    if(dir IN_LIST header_dirs)
      continue()
    endif()
    list(APPEND header_dirs ${dir})
    set(best "")
    foreach(r ${roots})
      _qz_under(${dir} ${r} holds)
      string(LENGTH "${r}" len)
      string(LENGTH "${best}" best_len)
      if(holds AND len GREATER best_len)
        set(best ${r})
      endif()
    endforeach()
    if(best STREQUAL "")
      message(FATAL_ERROR "${t}: no include folder of the library holds ${dir}, so its headers have no installed path")
    endif()
    file(RELATIVE_PATH rel ${best} ${dir})
    install(DIRECTORY ${dir}/ DESTINATION ${QZ_INCLUDE_ROOT}/${rel} COMPONENT dev
      FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp" PATTERN "*.inc")
  endforeach()

  # The headers need C++20 in the programs that include them too.
  foreach(t ${libs})
    set_property(TARGET ${t} APPEND PROPERTY INTERFACE_COMPILE_FEATURES cxx_std_20)
  endforeach()

  # The umbrella: every library that needs no windowing toolkit.
  set(umbrella)
  set(apart)
  foreach(t ${libs})
    _qz_link_order(${t} "${libs}" closure)
    _qz_outside_deps("${closure}" "${libs}" modules packages flags)
    set(windowing FALSE)
    foreach(m ${modules})
      foreach(w ${QZ_WINDOWING_MODULES})
        if(m MATCHES "${w}")
          set(windowing TRUE)
        endif()
      endforeach()
    endforeach()
    if(windowing)
      list(APPEND apart ${t})
    else()
      list(APPEND umbrella ${t})
    endif()
  endforeach()
  add_library(qzhtml INTERFACE)
  target_link_libraries(qzhtml INTERFACE ${umbrella})
  set_target_properties(qzhtml PROPERTIES EXPORT_NAME ${QZ_PACKAGE_NAME})
  add_library(${QZ_PACKAGE_NAME}::${QZ_PACKAGE_NAME} ALIAS qzhtml)
  # The installed package's names work in a build that takes the tree in as
  # a subproject too.
  foreach(t ${libs})
    add_library(${QZ_PACKAGE_NAME}::${t} ALIAS ${t})
  endforeach()

  install(TARGETS ${libs} qzhtml EXPORT ${QZ_PACKAGE_NAME}Targets
    ARCHIVE DESTINATION ${QZ_ARCHIVE_DIR} COMPONENT dev
    LIBRARY DESTINATION ${QZ_ARCHIVE_DIR} COMPONENT dev
    INCLUDES DESTINATION ${QZ_INCLUDE_ROOT})
  install(EXPORT ${QZ_PACKAGE_NAME}Targets NAMESPACE ${QZ_PACKAGE_NAME}:: DESTINATION ${QZ_CMAKE_DIR} COMPONENT dev)

  # The package's config finds the outside libraries again, then loads the
  # targets.
  _qz_outside_deps("${libs}" "${libs}" modules packages flags)
  # The Debian packages (cmake/QzDebian.cmake) depend on what provides them.
  set_property(GLOBAL PROPERTY QZ_PACKAGE_MODULES ${modules})
  set(find "")
  set(need_pkgconfig FALSE)
  foreach(p ${packages})
    if(p MATCHES "^PkgConfig::(.+)$")
      set(need_pkgconfig TRUE)
    endif()
  endforeach()
  if(need_pkgconfig)
    string(APPEND find "find_dependency(PkgConfig)\n")
  endif()
  foreach(p ${packages})
    if(p MATCHES "^PkgConfig::(.+)$")
      set(prefix ${CMAKE_MATCH_1})
      _qz_pkg_modules(${prefix} m)
      list(JOIN m " " m)
      string(APPEND find "_qz_find_modules(${prefix} ${m})\n")
    else()
      string(APPEND find "find_dependency(${p})\n")
    endif()
  endforeach()
  set(QZ_FIND_DEPENDENCIES "${find}")
  configure_file(${QZ_PACKAGE_CONFIG_IN}
    ${QZ_BINARY_DIR}/package/${QZ_PACKAGE_NAME}Config.cmake @ONLY)
  write_basic_package_version_file(${QZ_BINARY_DIR}/package/${QZ_PACKAGE_NAME}ConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
  install(FILES ${QZ_BINARY_DIR}/package/${QZ_PACKAGE_NAME}Config.cmake
    ${QZ_BINARY_DIR}/package/${QZ_PACKAGE_NAME}ConfigVersion.cmake
    DESTINATION ${QZ_CMAKE_DIR} COMPONENT dev)

  # pkg-config: qzhtml for the umbrella, qzhtml-<target> for each library
  # kept out of it.
  _qz_link_order("${umbrella}" "${libs}" order)
  _qz_outside_deps("${order}" "${libs}" modules packages flags)
  _qz_write_pc(qzhtml ${QZ_PACKAGE_NAME} "HTML and CSS parsing, layout, painting and printing" ""
    "${order}" "${modules}" "${flags}")
  foreach(t ${apart})
    _qz_link_order(${t} "${libs}" closure)
    list(REMOVE_ITEM closure ${umbrella})
    _qz_outside_deps("${closure}" "${libs}" modules packages flags)
    _qz_write_pc(qzhtml-${t} "${QZ_PACKAGE_NAME} ${t}" "The ${t} library of ${QZ_PACKAGE_NAME}" qzhtml
      "${closure}" "${modules}" "${flags}")
  endforeach()
endfunction()

# qz_install_tool(<target>...): a command-line program of the library,
# installed into the prefix's program folder.
function(qz_install_tool)
  install(TARGETS ${ARGN} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
endfunction()
