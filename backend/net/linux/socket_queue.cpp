/*
 * Asks the Linux kernel about a TCP socket that libcurl opened: SIOCOUTQ for sent bytes not yet
 * acknowledged, TCP_INFO for the bytes received so far; a failed query gives nullopt.
 */
#include "socket_queue.h"

#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>

namespace net {

std::optional<std::size_t> unacknowledged_bytes(curl_socket_t socket) {
  int queued = 0;
  // A negative count cannot be a size, so it counts as a failed call.
  if (ioctl(socket, SIOCOUTQ, &queued) != 0 || queued < 0) return std::nullopt;
  return static_cast<std::size_t>(queued);
}

std::optional<std::uint64_t> received_bytes(curl_socket_t socket) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return std::nullopt;
  // An older kernel fills a shorter structure.
  if (size < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received) return std::nullopt;
  return info.tcpi_bytes_received;
}

void close_socket(curl_socket_t socket) { close(socket); }

}  // namespace net
