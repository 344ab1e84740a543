// The product executable. It reads no command line and no environment
// variable of its own.
#include "app_startup.h"

int main() {
  tool::app_main();
  return 0;
}
