# Settings fixed when the application is built. They become constants in a generated
# header; the running program reads no configuration file, environment or command line.
set(VEXORA_PAIRING_URL "https://127.0.0.1:47441" CACHE STRING "Base URL of the pairing API")
set(VEXORA_OBJECT_SERVER_URL "https://127.0.0.1:47442" CACHE STRING "Base URL of the object server")
set(VEXORA_DOWNLOADS_URL "https://127.0.0.1:47441/downloads" CACHE STRING "The downloads web page")
# The demo world's CA, made by ./dev setup, is trusted by default so the default build runs the demo.
set(_vexora_demo_ca "${PROJECT_SOURCE_DIR}/.cache/demo-ca/ca.pem")
if(NOT EXISTS "${_vexora_demo_ca}")
  set(_vexora_demo_ca "")
endif()
set(VEXORA_PAIRING_CA_FILE "${_vexora_demo_ca}" CACHE FILEPATH
  "Optional PEM file whose certificates are trusted for the pairing API besides the system roots")
set(VEXORA_BUILD_NUMBER "38" CACHE STRING "Build number sent to the pairing API and shown to the user")

set(VEXORA_PAIRING_CA_PEM "")
if(VEXORA_PAIRING_CA_FILE)
  if(NOT EXISTS "${VEXORA_PAIRING_CA_FILE}")
    message(FATAL_ERROR "VEXORA_PAIRING_CA_FILE names a missing file: ${VEXORA_PAIRING_CA_FILE}")
  endif()
  file(READ "${VEXORA_PAIRING_CA_FILE}" VEXORA_PAIRING_CA_PEM)
  if(NOT VEXORA_PAIRING_CA_PEM MATCHES "-----BEGIN CERTIFICATE-----")
    message(FATAL_ERROR "VEXORA_PAIRING_CA_FILE holds no PEM certificate: ${VEXORA_PAIRING_CA_FILE}")
  endif()
  # Embedded at build time: a changed file must reconfigure.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VEXORA_PAIRING_CA_FILE}")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
  ${CMAKE_BINARY_DIR}/generated/vexora/build_settings.h @ONLY)
