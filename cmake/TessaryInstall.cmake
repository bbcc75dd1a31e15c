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

  # What Debian asks of every package: the copyright, the changelog and the manual page (both compressed as
  # Debian's own are: gzip -9, no name or time stamp in them).
  set(doc_dir "${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME}")
  install(FILES "${linux_resources}/copyright" DESTINATION "${doc_dir}")
  # The changelog is dated by the commit at every build (cmake/TessaryChangelog.cmake), not by the configure.
  add_custom_target(tessary_changelog
    COMMAND "${CMAKE_COMMAND}" "-DTEMPLATE=${linux_resources}/changelog.in" "-DOUTPUT=${generated}/changelog"
      "-DSOURCE=${CMAKE_SOURCE_DIR}" "-DTESSARY_PACKAGE_VERSION=${PROJECT_VERSION}" "-DPROJECT_VERSION=${PROJECT_VERSION}"
      "-DCPACK_DEBIAN_PACKAGE_MAINTAINER=${CPACK_DEBIAN_PACKAGE_MAINTAINER}"
      -P "${CMAKE_SOURCE_DIR}/cmake/TessaryChangelog.cmake"
    BYPRODUCTS "${generated}/changelog" VERBATIM)
  configure_file("${linux_resources}/tessary.1.in" "${generated}/tessary.1" @ONLY)
  find_program(TESSARY_GZIP gzip REQUIRED)
  set(compressed "")
  foreach(file changelog tessary.1)
    add_custom_command(OUTPUT "${generated}/${file}.gz"
      COMMAND "${TESSARY_GZIP}" -9nfk "${generated}/${file}"
      DEPENDS "${generated}/${file}" VERBATIM)
    list(APPEND compressed "${generated}/${file}.gz")
  endforeach()
  add_custom_target(tessary_package_documents ALL DEPENDS ${compressed})
  add_dependencies(tessary_package_documents tessary_changelog)
  install(FILES "${generated}/changelog.gz" DESTINATION "${doc_dir}")
  install(FILES "${generated}/tessary.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

  # The libraries the program loads itself (tessary_lazy_library) are invisible to dpkg-shlibdeps, which reads only
  # the linked ones: the package depends on the Debian package of each, as the loaders were made at configure time.
  get_property(lazy_packages GLOBAL PROPERTY TESSARY_LAZY_PACKAGES)
  list(REMOVE_DUPLICATES lazy_packages)
  set(depends ${lazy_packages} ${TESSARY_PACKAGE_RUNTIME_DEPENDS})
  list(JOIN depends ", " depends)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}" PARENT_SCOPE)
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
# Its lines within 80 columns, as Debian's tools show them (CPack puts the summary before them).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tessary signs in to Vemaris, shows each price in credits before anything is
charged, follows long work to its end, keeps what is made in a local library
and cuts it in its own video editor.")
# What the program uses without linking it. Playback of MP4 and H.264 clips (GStreamer's good plugins and its
# FFmpeg decoders), WebP and TIFF stills (Qt's image format plugins), the voices of spoken titles and a native window
# on a Wayland desktop (Qt's Wayland platform) are main roads; dictation's English model, the other GStreamer
# plugins and the colour emoji font are recommended.
set(TESSARY_PACKAGE_RUNTIME_DEPENDS gstreamer1.0-plugins-good gstreamer1.0-libav qt6-image-formats-plugins
  espeak-ng-data qt6-wayland)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-plugins-bad, pocketsphinx-en-us, fonts-noto-color-emoji")
# The version is read again when the package is made: a tree with local changes says so ("+dirty"). Every file,
# archive and member of the package is dated by the commit, as its changelog is, never by the time of the build: two
# packages of one commit are the same.
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_BINARY_DIR}/TessaryPackageVersion.cmake")
file(WRITE "${CMAKE_BINARY_DIR}/TessaryPackageVersion.cmake" "
set(SOURCE \"${CMAKE_SOURCE_DIR}\")
include(\"${CMAKE_SOURCE_DIR}/cmake/TessarySourceDate.cmake\")
execute_process(COMMAND git -C \"${CMAKE_SOURCE_DIR}\" status --porcelain --untracked-files=no
  OUTPUT_VARIABLE changes RESULT_VARIABLE failed ERROR_QUIET)
if(NOT failed AND NOT changes STREQUAL \"\")
  set(CPACK_PACKAGE_VERSION \"${PROJECT_VERSION}+dirty\")
  set(CPACK_DEBIAN_PACKAGE_VERSION \"${PROJECT_VERSION}+dirty\")
endif()
")
set(CPACK_STRIP_FILES ON)
