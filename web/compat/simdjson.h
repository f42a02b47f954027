/*
 * Parsing builds one nlohmann tree, which the parser owns; elements, objects and string results
 * only point into it. The parser must therefore outlive them, and parsing again with it makes the
 * earlier ones invalid. Failures don't throw but travel as a code inside simdjson_result, so a
 * chain of lookups and typed reads can be checked once, at its end.
 */
#pragma once
// The web build's stand-in for the few reader calls the local services make (the remote
// configuration files): the same names over Debian's header-only nlohmann-json, since the fast
// reader is a compiled library that is not built for the browser.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace simdjson {

enum error_code { SUCCESS = 0, INCORRECT_TYPE, NO_SUCH_FIELD, TAPE_ERROR };

inline const char* error_message(error_code code) {
  switch (code) {
  case SUCCESS:
    return "no error";
  case INCORRECT_TYPE:
    return "the value has another type";
  case NO_SUCH_FIELD:
    return "no such member";
  default:
    return "the text is not valid JSON";
  }
}

// A value that counts only when code is SUCCESS. After a failure it is a default-built T, so T
// needs a default constructor.
template <class T> class simdjson_result {
public:
  simdjson_result(T value) : value(std::move(value)), code(SUCCESS) {} // NOLINT
  simdjson_result(error_code code) : code(code) {}                     // NOLINT
  // Leaves out untouched on failure, so a default the caller put there beforehand survives.
  error_code get(T& out) const {
    if (code == SUCCESS) {
      out = value;
    }
    return code;
  }
  // Ignores the code: after a failure this returns the default-built value, which for an element
  // has no node.
  T value_unsafe() const { return value; }

  // Chained calls on a member that may be missing.
  template <class U = T> auto get_object() const {
    using R = decltype(std::declval<U>().get_object());
    // An earlier failure is passed on as it was: a missing member stays NO_SUCH_FIELD through the
    // chain instead of becoming INCORRECT_TYPE.
    return code != SUCCESS ? R(code) : value.get_object();
  }
  template <class U = T> auto get_string() const {
    using R = decltype(std::declval<U>().get_string());
    return code != SUCCESS ? R(code) : value.get_string();
  }
  template <class U = T> auto get_int64() const {
    using R = decltype(std::declval<U>().get_int64());
    return code != SUCCESS ? R(code) : value.get_int64();
  }

private:
  T value{};
  error_code code;
};

namespace dom {

enum class element_type { ARRAY, OBJECT, INT64, UINT64, DOUBLE, STRING, BOOL, NULL_VALUE };

class object;

class element {
public:
  element() = default;
  explicit element(const nlohmann::json* node) : node(node) {}

  // Needs a node; get_int64 tests for null before it calls this.
  element_type type() const {
    switch (node->type()) {
    case nlohmann::json::value_t::array:
      return element_type::ARRAY;
    case nlohmann::json::value_t::object:
      return element_type::OBJECT;
    case nlohmann::json::value_t::number_integer:
      return element_type::INT64;
    case nlohmann::json::value_t::number_unsigned:
      // nlohmann stores a parsed number without a minus sign as unsigned. Up to
      // 9223372036854775807 it counts as INT64 here, so a plain 5 can be read with get_int64; one
      // more makes it UINT64.
      return node->get<std::uint64_t>() <= INT64_MAX ? element_type::INT64 : element_type::UINT64;
    case nlohmann::json::value_t::number_float:
      return element_type::DOUBLE;
    case nlohmann::json::value_t::string:
      return element_type::STRING;
    case nlohmann::json::value_t::boolean:
      return element_type::BOOL;
    default:
      return element_type::NULL_VALUE;
    }
  }
  bool is_object() const { return node != nullptr && node->is_object(); }
  simdjson_result<object> get_object() const;
  simdjson_result<std::string_view> get_string() const {
    if (node == nullptr || !node->is_string()) {
      return INCORRECT_TYPE;
    }
    // A view of the string inside the tree, not a copy.
    return std::string_view(node->get_ref<const std::string&>());
  }
  simdjson_result<std::int64_t> get_int64() const {
    if (node == nullptr || type() != element_type::INT64) {
      return INCORRECT_TYPE;
    }
    return node->get<std::int64_t>();
  }
  simdjson_result<std::uint64_t> get_uint64() const {
    // Takes a parsed 5 but refuses -1, which nlohmann stores as signed.
    if (node == nullptr || !node->is_number_unsigned()) {
      return INCORRECT_TYPE;
    }
    return node->get<std::uint64_t>();
  }
  simdjson_result<double> get_double() const {
    // Integers are accepted too: 3 reads as 3.0.
    if (node == nullptr || !node->is_number()) {
      return INCORRECT_TYPE;
    }
    return node->get<double>();
  }
  simdjson_result<bool> get_bool() const {
    if (node == nullptr || !node->is_boolean()) {
      return INCORRECT_TYPE;
    }
    return node->get<bool>();
  }
  simdjson_result<element> operator[](std::string_view key) const {
    if (!is_object()) {
      return INCORRECT_TYPE;
    }
    auto found = node->find(key);
    if (found == node->end()) {
      return NO_SUCH_FIELD;
    }
    return element(&*found);
  }

private:
  const nlohmann::json* node = nullptr;
};

struct key_value_pair {
  std::string_view key;
  element value;
};

class object {
public:
  object() = default;
  explicit object(const nlohmann::json* node) : node(node) {}

  class iterator {
  public:
    explicit iterator(nlohmann::json::const_iterator at) : at(at) {}
    // Key and value refer to the tree, not to the iterator, so the pair stays usable after the
    // loop moves on.
    key_value_pair operator*() const { return {std::string_view(at.key()), element(&at.value())}; }
    iterator& operator++() {
      ++at;
      return *this;
    }
    bool operator!=(const iterator& other) const { return at != other.at; }

  private:
    nlohmann::json::const_iterator at;
  };
  // Needs an object that came from a successful get_object; a default-built one has no node to
  // walk.
  iterator begin() const { return iterator(node->cbegin()); }
  iterator end() const { return iterator(node->cend()); }

private:
  const nlohmann::json* node = nullptr;
};

// Defined down here because object is still an incomplete type inside element.
inline simdjson_result<object> element::get_object() const {
  if (!is_object()) {
    return INCORRECT_TYPE;
  }
  return object(node);
}

class parser {
public:
  simdjson_result<element> parse(const std::string& text) {
    // The last argument turns exceptions off, so invalid text gives a discarded value that is
    // tested next.
    tree = nlohmann::json::parse(text, nullptr, false);
    if (tree.is_discarded()) {
      return TAPE_ERROR;
    }
    return element(&tree);
  }

private:
  nlohmann::json tree;
};

} // namespace dom
} // namespace simdjson
