# How the program is installed (`cmake --install`) and packaged (`make package`: CPack's DEB generator).
#
# Everything the program starts or loads lives in one folder, libexec/tessary/ (a private folder of programs, so
# the package needs no ldconfig for the web engine's module): the program finds its helper programs
# (the PDF text, the film render) and the web engine's module beside itself, so nothing of the build tree is
# compiled in. bin/tessary is a link to it. The desktop entry, the launcher icons and the AppStream metainfo go
# where the desktop looks for them; Debian's triggers for those folders refresh the menus and icon caches, so the
# package has no maintainer scripts.
include(GNUInstallDirs)

set(TESSARY_INSTALL_PROGRAM_DIR "libexec/tessary")
set(TESSARY_CALLBACK_SCHEME "vemaris-tessary" CACHE STRING "Scheme of the sign-in callback the desktop entry handles")

function(tessary_install_rules)
  set(program_dir "${TESSARY_INSTALL_PROGRAM_DIR}")
  install(TARGETS tessary tessary-pdftext tessary-editlab-render RUNTIME DESTINATION "${program_dir}")
  install(TARGETS tessary_browser_web LIBRARY DESTINATION "${program_dir}")
  # A build of shared libraries (the test build) installs them beside the program, found through $ORIGIN.
  if(TESSARY_SHARED_LIBRARIES)
    get_property(libraries GLOBAL PROPERTY TESSARY_LIBRARIES)
    foreach(library IN LISTS libraries ITEMS tessary_app)
      get_target_property(kind ${library} TYPE)
      if(kind STREQUAL "SHARED_LIBRARY")
        install(TARGETS ${library} LIBRARY DESTINATION "${program_dir}")
      endif()
    endforeach()
  endif()
  install(CODE "
    set(link \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tessary\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(REMOVE \"\${link}\")
    file(CREATE_LINK \"../${program_dir}/tessary\" \"\${link}\" SYMBOLIC)
    message(STATUS \"Installing: \${link}\")")

  set(linux_resources "${CMAKE_SOURCE_DIR}/Resources/linux")
  set(generated "${CMAKE_BINARY_DIR}/generated/linux")
  configure_file("${linux_resources}/app.desktop.in" "${generated}/${TESSARY_BUNDLE_ID}.desktop" @ONLY)
  configure_file("${linux_resources}/app.metainfo.xml.in" "${generated}/${TESSARY_BUNDLE_ID}.metainfo.xml" @ONLY)
  install(FILES "${generated}/${TESSARY_BUNDLE_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
  install(FILES "${generated}/${TESSARY_BUNDLE_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")

  # The launcher icon: the brand orb as SVG, and drawn at the usual sizes by rsvg-convert (librsvg2-bin).
  set(icon "${CMAKE_SOURCE_DIR}/Resources/images/BrandOrb.svg")
  install(FILES "${icon}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
    RENAME "${TESSARY_BUNDLE_ID}.svg")
  find_program(TESSARY_RSVG_CONVERT rsvg-convert REQUIRED)
  set(pngs "")
  foreach(size 16 24 32 48 64 128 256 512)
    set(png "${generated}/icons/${size}/${TESSARY_BUNDLE_ID}.png")
    add_custom_command(OUTPUT "${png}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${generated}/icons/${size}"
      COMMAND "${TESSARY_RSVG_CONVERT}" -w ${size} -h ${size} -o "${png}" "${icon}"
      DEPENDS "${icon}" VERBATIM)
    list(APPEND pngs "${png}")
    install(FILES "${png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
  endforeach()
  add_custom_target(tessary_launcher_icons ALL DEPENDS ${pngs})
endfunction()

# The package the updater fetches: vemaris_<version>_amd64.deb, its dependencies read from the binaries.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "vemaris")
set(CPACK_PACKAGE_VENDOR "Vemaris")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop studio for films, pictures, music and voice tracks made with Vemaris")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "/usr")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vemaris <support@vemaris.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION "video")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vemaris.com")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program's own libraries (a shared-library build) are found beside it, not among the system's.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/Tessary")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Tessary signs in to Vemaris, shows each price in credits before anything is charged, follows long work to its end, keeps what is made in a local library and cuts it in its own video editor.")
# The version is read again when the package is made: a tree with local changes says so ("+dirty").
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/TessaryPackageVersion.cmake")
file(WRITE "${CMAKE_BINARY_DIR}/TessaryPackageVersion.cmake" "
execute_process(COMMAND git -C \"${CMAKE_SOURCE_DIR}\" status --porcelain --untracked-files=no
  OUTPUT_VARIABLE changes RESULT_VARIABLE failed ERROR_QUIET)
if(NOT failed AND NOT changes STREQUAL \"\")
  set(CPACK_PACKAGE_VERSION \"${PROJECT_VERSION}+dirty\")
  set(CPACK_DEBIAN_PACKAGE_VERSION \"${PROJECT_VERSION}+dirty\")
endif()
")
set(CPACK_STRIP_FILES ON)
