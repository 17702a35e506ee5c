# Settings fixed when the application is built. They become constants in a generated
# header; no settings file, environment or command line of the running program changes them.
set(VEXORA_PAIRING_URL "https://127.0.0.1:47441" CACHE STRING "Base URL of the pairing API")
set(VEXORA_OBJECT_SERVER_URL "https://127.0.0.1:47442" CACHE STRING "Base URL of the object server")
set(VEXORA_DOWNLOADS_URL "https://127.0.0.1:47441/downloads" CACHE STRING "The downloads web page")
# Where the pictures of docs/ are published for software centres (the package's AppStream data).
set(VEXORA_SCREENSHOTS_URL "${VEXORA_DOWNLOADS_URL}/screenshots" CACHE STRING
  "Base URL of the published screenshots")
# The pairing API is trusted through the system roots plus the certificates of an optional PEM
# file. Development builds (the dev and asan presets) add the demo world's CA, made by
# ./dev setup, so they run the demo; a release build trusts nothing extra unless told to.
set(VEXORA_PAIRING_CA_FILE "" CACHE FILEPATH
  "Optional PEM file whose certificates are trusted for the pairing API besides the system roots")
option(VEXORA_TRUST_DEMO_CA "Trust the demo world's CA for the pairing API when no CA file is given" OFF)
set(_vexora_pairing_ca "${VEXORA_PAIRING_CA_FILE}")
if(NOT _vexora_pairing_ca AND VEXORA_TRUST_DEMO_CA)
  set(_vexora_pairing_ca "${PROJECT_SOURCE_DIR}/.cache/demo-ca/ca.pem")
  if(NOT EXISTS "${_vexora_pairing_ca}")
    message(WARNING "The demo CA is missing (./dev setup makes it); this build trusts only the system roots")
    set(_vexora_pairing_ca "")
  endif()
endif()
set(VEXORA_BUILD_NUMBER "38" CACHE STRING "Build number sent to the pairing API and shown to the user")

set(VEXORA_PAIRING_CA_PEM "")
if(_vexora_pairing_ca)
  if(NOT EXISTS "${_vexora_pairing_ca}")
    message(FATAL_ERROR "VEXORA_PAIRING_CA_FILE names a missing file: ${_vexora_pairing_ca}")
  endif()
  file(READ "${_vexora_pairing_ca}" VEXORA_PAIRING_CA_PEM)
  if(NOT VEXORA_PAIRING_CA_PEM MATCHES "-----BEGIN CERTIFICATE-----")
    message(FATAL_ERROR "VEXORA_PAIRING_CA_FILE holds no PEM certificate: ${_vexora_pairing_ca}")
  endif()
  # Embedded at build time: a changed file must reconfigure.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_vexora_pairing_ca}")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
  ${CMAKE_BINARY_DIR}/generated/vexora/build_settings.h @ONLY)
