/*
 * Dumps a document with indent -1, which adds no line breaks.
 */
#include "report/JsonLine.h"

std::string JsonLine(const nlohmann::ordered_json& Document) {
    return Document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
