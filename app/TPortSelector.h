// The port selector. A device directly under /dev shows by its own name
// (ttyUSB0), which opening accepts as it is: the selector is too narrow for
// /dev/ttyUSB and a digit. Its open list adds what each port is; its tip and
// its description for screen readers give the selected port's path and what
// it is.
//
// It lists the ports named on the command line first, then the system's.
// Refresh() rebuilds the list and selects the first item (the refresh
// button). Once filled it follows the system by itself: while it is enabled
// (no connection holds the port), a USB adapter plugged in or pulled out
// shows in the list within about a second (TPortWatch). Following keeps the
// port the user chose selected while it is there, and selects it again when
// it comes back; a port that appears is selected when the user's own choice
// is not there, so the adapter just plugged in is the one a connect opens.
// The port a connection opened counts as chosen.
// While the selector is disabled the list stays as it is, and follows once
// it is enabled again.
#pragma once

#include "serial/PortDescription.h"
#include "serial/TPortWatch.h"

#include <QComboBox>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;

class TPortSelector : public QComboBox {
public:
    explicit TPortSelector(QWidget* Parent);
    ~TPortSelector() override;

    // The ports named on the command line, listed before the system's.
    void SetNamedPorts(std::vector<std::string> Paths);
    // Lists the named ports and the system's, a port named twice once, and
    // selects the first; from then on the list follows the system.
    void Refresh();
    // Reads the list again and shows what changed, keeping the selection as
    // described above; nothing when the selector is disabled.
    void Follow();

    // Adds the ports at `Paths`, each with its description, and selects the
    // first.
    void AddPorts(const std::vector<std::string>& Paths,
                  const std::vector<TPortDescription>& Descriptions);

    // The name shown, and opened, for the port at `Path`: a device directly
    // under /dev by its own name, any other path whole.
    static std::string ShownName(const std::string& Path);

    // Where the system's ports come from, for tests: when `List` is set it
    // is asked instead of the system's port list, and the watch looks at
    // `WatchFolder` (POSIX) instead of the device folder. Read when a
    // selector is first filled.
    struct TSystemPorts {
        std::function<std::vector<std::string>()> List;
        std::string WatchFolder;
    };
    static TSystemPorts SystemPortsHook;

    // Whether the list follows the system by itself (false until the first
    // Refresh, or when the system refused the watch).
    bool Following() const { return FWatch && FWatch->Watching(); }

    // The open list is made ready as it opens (every way of opening it comes
    // here): its delegate, which draws each port's description, and a width
    // for the widest. Qt makes a selector's list only when it is first asked
    // for, and making it with the window cost the start-up more than the
    // rest of the selector.
    void showPopup() override;

protected:
    void changeEvent(QEvent* Event) override;

private:
    std::vector<std::string> ListedPaths() const;
    // Replaces the items and selects `Selected` (a path), or the first when
    // it is not listed.
    void Fill(const std::vector<std::string>& Paths,
              const std::vector<TPortDescription>& Descriptions, const QString& Selected);
    void StartFollowing();
    void Notified();
    void DescribeSelected();

    std::vector<std::string> FNamedPorts;
    // The port the user chose, by its path; empty while the selection is the
    // selector's own.
    QString FChosen;
    bool FSelecting = false;
    bool FPending = false;
    std::unique_ptr<TPortWatch> FWatch;
    QTimer* FSettle = nullptr;
    QTimer* FRecheck = nullptr;
    QObject* FNotifier = nullptr;
};
