/*
 * Serializes JSON documents and maps a port description to an object whose keys keep the order
 * written here.
 */
#include "cli/JsonOutput.h"

void WriteJsonDocument(std::ostream& Out, const nlohmann::ordered_json& Document) {
    Out << Document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    Out.flush();
}

nlohmann::ordered_json PortDescriptionJson(const TPortDescription& Description) {
    return {
        {"port", Description.Name},
        {"description", Description.Text},
        {"driver", Description.Driver},
        {"vendor_id", Description.VendorId},
        {"product_id", Description.ProductId},
        {"manufacturer", Description.Manufacturer},
        {"product", Description.Product},
        {"serial_number", Description.SerialNumber},
    };
}
