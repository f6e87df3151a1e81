include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS ZVRTCStreaming EXPORT ZVRTCStreamingTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
if(EXISTS ${CMAKE_SOURCE_DIR}/include/zvrtc)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/zvrtc
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()
install(EXPORT ZVRTCStreamingTargets NAMESPACE ZVRTCStreaming::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ZVRTCStreaming)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/ZVRTCStreamingConfig.cmake.in
    ${CMAKE_BINARY_DIR}/ZVRTCStreamingConfig.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ZVRTCStreaming)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/ZVRTCStreamingConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/ZVRTCStreamingConfig.cmake
              ${CMAKE_BINARY_DIR}/ZVRTCStreamingConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ZVRTCStreaming)
configure_file(${CMAKE_SOURCE_DIR}/cmake/ZVRTCStreaming.pc.in
               ${CMAKE_BINARY_DIR}/ZVRTCStreaming.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/ZVRTCStreaming.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
