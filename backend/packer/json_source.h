#pragma once
// Reading the packer's JSON inputs strictly, and writing JSON values as C++
// expressions that rebuild them without parsing at run time.

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace packer {

// A fault in an input file; the message names the file and the member.
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Refuses members other than `allowed`, so a misspelt setting is not ignored.
void expect_members(const nlohmann::json& object, const std::string& where,
                    std::initializer_list<std::string_view> allowed);
const nlohmann::json& member(const nlohmann::json& object, const std::string& where, const char* key);
std::string text_member(const nlohmann::json& object, const std::string& where, const char* key);
std::vector<std::string> texts_member(const nlohmann::json& object, const std::string& where,
                                      const char* key);

// A C++ expression of type nlohmann::json equal to `value`.
std::string json_expression(const nlohmann::json& value);

}  // namespace packer
