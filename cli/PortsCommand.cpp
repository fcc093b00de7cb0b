/*
 * Lists the serial ports as text lines or one JSON document, returning 0 even when there are none.
 * Descriptions are fetched only for the long form and matched to names by index, so both vectors
 * must have the same length and order.
 */
#include "cli/PortsCommand.h"

#include "cli/JsonOutput.h"
#include "serial/COMPortList.h"
#include "serial/PortDescription.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// "FTDI FT232R USB UART (0403:6001); driver: ftdi_sio; serial: A50285BI";
// empty when nothing is known.
std::string LongText(const TPortDescription& D) {
    std::string Text = D.Text;
    auto Add = [&Text](const char* Key, const std::string& Value) {
        if (!Value.empty()) {
            Text += (Text.empty() ? "" : "; ") + std::string(Key) + ": " + Value;
        }
    };
    // A driver name that already serves as the description is not repeated.
    if (D.Driver != D.Text) {
        Add("driver", D.Driver);
    }
    Add("serial", D.SerialNumber);
    return Text;
}

} // namespace

int RunPortsCommand(bool Long, bool Json, std::ostream& Out) {
    std::vector<std::string> Ports;
    GetCOMPortList(Ports);
    std::vector<TPortDescription> Descriptions;
    if (Long) {
        Descriptions = DescribeCOMPorts(Ports);
    }

    if (Json) {
        // Starting from array() makes an empty list print as [] rather than null.
        nlohmann::ordered_json List = nlohmann::ordered_json::array();
        for (std::size_t I = 0; I < Ports.size(); ++I) {
            List.push_back(Long ? PortDescriptionJson(Descriptions[I])
                                : nlohmann::ordered_json{{"port", Ports[I]}});
        }
        WriteJsonDocument(Out, {{"ports", List}});
        return 0;
    }

    std::size_t Width = 0;
    for (const std::string& Port : Ports) {
        Width = std::max(Width, Port.size());
    }
    for (std::size_t I = 0; I < Ports.size(); ++I) {
        const std::string Text = Long ? LongText(Descriptions[I]) : std::string();
        Out << Ports[I];
        if (!Text.empty()) {
            // Descriptions start two columns after the longest name: with names of 5 and 7
            // characters, the shorter gets 7 - 5 + 2 = 4 spaces.
            Out << std::string(Width - Ports[I].size() + 2, ' ') << Text;
        }
        Out << '\n';
    }
    Out.flush();
    return 0;
}
