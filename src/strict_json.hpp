// One strict reading of JSON text that comes from outside the program.
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace tavrel {

// The text as one JSON value with nothing but white space around it, or a
// discarded value. The JSON library stops at a NUL byte as if the input ended
// there, which would let anything follow a valid value; no JSON text holds a
// raw NUL (not even inside a string), so such a text is refused outright.
template <class Json = nlohmann::json> Json parse_json_strictly(std::string_view text) {
    if (text.find('\0') != std::string_view::npos)
        return Json(Json::value_t::discarded);
    return Json::parse(text, nullptr, false);
}

} // namespace tavrel
