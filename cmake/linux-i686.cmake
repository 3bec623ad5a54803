# The core built natively as the 32-bit DLL builds it (-m32, the same baseline), for the i686
# benchmark against OpenSSL's i386 libcrypto.
set(VOSTREL_I686_FLAGS -m32)
include(${CMAKE_CURRENT_LIST_DIR}/i686-baseline.cmake)
set(OPENSSL_CRYPTO_LIBRARY /usr/lib/i386-linux-gnu/libcrypto.so CACHE FILEPATH "")
set(OPENSSL_INCLUDE_DIR /usr/include CACHE PATH "")
