# ProviderSources.cmake - the host sources that the debug-help provider compiles into itself as well:
# it links no QorCore, and shares with it the stack bounds and the whole transfers of descriptors.
set(QORCORE_HOST_PROVIDER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/StackBounds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DescriptorIO.cpp)
