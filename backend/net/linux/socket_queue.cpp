#include "socket_queue.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace net {

std::optional<std::size_t> unacknowledged_bytes(curl_socket_t socket) {
  int queued = 0;
  if (ioctl(socket, SIOCOUTQ, &queued) != 0 || queued < 0) return std::nullopt;
  return static_cast<std::size_t>(queued);
}

void close_socket(curl_socket_t socket) { close(socket); }

}  // namespace net
