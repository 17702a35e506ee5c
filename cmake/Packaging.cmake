# The Debian package of the application (`cpack -G DEB` in a release build; ./dev package).
include(GNUInstallDirs)

set(VEXORA_DEB_VERSION "${PROJECT_VERSION}-${VEXORA_BUILD_NUMBER}")
set(_vexora_doc_dir "${CMAKE_INSTALL_DATADIR}/doc/vexora-desktop")

# Debian wants the changelog compressed without a time stamp, and the copyright beside it.
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
find_program(VEXORA_GZIP gzip)
if(VEXORA_GZIP)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
    COMMAND ${VEXORA_GZIP} -9nfk ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
    COMMENT "Compressing the package's changelog")
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/vexora-desktop.1.gz
    COMMAND ${VEXORA_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/vexora-desktop.1 > ${CMAKE_BINARY_DIR}/packaging/vexora-desktop.1.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/vexora-desktop.1
    COMMENT "Compressing the manual page")
  add_custom_target(vexora_package_docs ALL
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz ${CMAKE_BINARY_DIR}/packaging/vexora-desktop.1.gz)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz DESTINATION ${_vexora_doc_dir})
  install(FILES ${CMAKE_BINARY_DIR}/packaging/vexora-desktop.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${_vexora_doc_dir})

# Software centres list the application from its AppStream data.
set(VEXORA_METAINFO ${CMAKE_BINARY_DIR}/packaging/vexora-desktop.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/packaging/vexora-desktop.metainfo.xml.in ${VEXORA_METAINFO} @ONLY)
install(FILES ${VEXORA_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Whom the package talks to is fixed in the build; a package for the demo world says so.
set(_vexora_world "the pairing API at\n${VEXORA_PAIRING_URL}")
if(VEXORA_PAIRING_URL STREQUAL "https://127.0.0.1:47441")
  set(_vexora_world "the local demo world of the source tree (pairing API on\n127.0.0.1), not a real deployment")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vexora-desktop)
set(CPACK_PACKAGE_VENDOR "The Vexora Desktop developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Vexora Desktop developers <desktop@vexora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop companion of the Vexora phone messenger")
# Debian shows the long description as given: lines of at most 80 characters.
set(CPACK_PACKAGE_DESCRIPTION "Pair it with your phone by scanning a QR code and it mirrors the phone's
conversations while it runs: it sends and receives messages, replies, mentions,
emoji and attachments over an end-to-end sealed link to the phone. It keeps no
account and stores no chat on disk.
.
This build talks to ${_vexora_world}.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${VEXORA_BUILD_NUMBER})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries do not tell: the QML modules, the platform plugins and the fonts loaded at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, qml6-module-qtquick-window, qml6-module-qtqml-workerscript, qml6-module-qtquick-dialogs, qml6-module-qtquick-shapes, qml6-module-qt-labs-folderlistmodel, fonts-noto-core, fonts-noto-color-emoji, fonts-material-design-icons-iconfont")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Spell checking works with any hunspell dictionary; English comes along unless declined.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hunspell-en-us")

include(CPack)
