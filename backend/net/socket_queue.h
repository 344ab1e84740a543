#pragma once
// What the system tells about a socket that libcurl opened. The stall check
// needs it: the bytes of an upload sit in the socket's queue long after
// libcurl handed them over, and leave it only as fast as the peer takes them;
// the bytes of a TLS record reach libcurl only once the whole record is in.

#include <cstddef>
#include <cstdint>
#include <optional>

#include <curl/curl.h>

namespace net {

// Bytes written to the socket that its peer has not acknowledged yet;
// nothing when the system does not say.
std::optional<std::size_t> unacknowledged_bytes(curl_socket_t socket);

// Bytes the socket has received from its peer so far, read or not; nothing
// when the system does not say.
std::optional<std::uint64_t> received_bytes(curl_socket_t socket);

// Closes a socket in libcurl's stead.
void close_socket(curl_socket_t socket);

}  // namespace net
