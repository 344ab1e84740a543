/*
 * Parses one whole JSON text into a Value, and turns any reader Failure into an error that names
 * its line and column.
 */
#include "json/json.h"
#include "reader.h"

namespace json {

base::Result<Value> parse(std::string_view text) {
  detail::Reader reader(text);
  try {
    Value value = reader.value<Value>(0);
    reader.finish();
    return value;
  } catch (const detail::Failure& failure) {
    return base::error(detail::failure_text(text, failure));
  }
}

}  // namespace json
