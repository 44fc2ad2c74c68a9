#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <vector>

// The TV guide grabbers installed on this computer: the `tv_grab_*` programs
// on the PATH, each with what it says of itself. QtCore only.
//
// Each grabber is asked --description and --capabilities, all of them at
// once with a short time limit each; the answers are kept in a small JSON
// file of the cache folder, by the program file's real path, modification
// time and size, so that the next listing asks only the grabbers installed
// or updated since, and those that ran out of time, and is otherwise
// immediate. A grabber that fails to answer is kept as failing. Nothing is ever run but a
// program named `tv_grab_*` found in an absolute folder of the PATH, with its
// arguments as a list.
//
// How the origin box is to use it: "um programa de guia (tv_grab)" lists
// Grabbers() once Listed comes (at once the second time), each by its name
// and description; a grabber with the "apiconfig" capability is set up in the
// box (GrabberSetup), another in a terminal.
namespace rolmena {

struct GrabberInfo {
    QString name;  // "tv_grab_pt_meo"
    QString path;  // as found on the PATH
    QString realPath;
    // The first line of its --description, and its --capabilities; empty
    // when it did not answer in time.
    QString description;
    QStringList capabilities;
    bool answered = false;

    bool Has(const QString& capability) const { return capabilities.contains(capability); }
    friend bool operator==(const GrabberInfo&, const GrabberInfo&) = default;
};

// The grabbers on the PATH given, in its order, one of each real path (the
// first place it is found): name, path and real path only.
QList<GrabberInfo> FindGrabbers(const QString& pathVariable);

class GrabberList : public QObject {
    Q_OBJECT

  public:
    // `cacheFile`: where the answers are kept (a JSON file).
    explicit GrabberList(QString cacheFile, QObject* parent = nullptr);
    // Stops the grabbers still asked, with whatever they started.
    ~GrabberList() override;

    // The PATH to search; the process's own unless set.
    void SetSearchPath(const QString& pathVariable);
    // The time each grabber has to answer a question; 5 seconds unless set.
    void SetTimeLimit(std::chrono::milliseconds limit);
    // How many grabbers are asked at a time; 8 unless set.
    void SetMostAtOnce(int count);

    // Lists the grabbers: those known from the cache at once, the others
    // once they answered, failed or their time ran out. Listed follows either
    // way.
    void Start();
    bool Listing() const { return !pending_.empty() || !asking_.empty(); }
    // By name.
    const QList<GrabberInfo>& Grabbers() const { return grabbers_; }
    // Programs started by this list since it was made.
    int ProcessesStarted() const { return started_; }

  signals:
    void Listed();

  private:
    struct Ask;
    enum class Reply {
        Answer,   // ended well, in time
        Failure,  // ended with an error, or could not start
        None,     // ran out of time
    };
    void StartMore();
    void Answered(Ask* ask, Reply reply);
    void SaveCache() const;

    QString cacheFile_;
    QString searchPath_;
    std::chrono::milliseconds timeLimit_ = std::chrono::seconds(5);
    int mostAtOnce_ = 8;
    QList<GrabberInfo> grabbers_;
    // Per grabber: whether what it said (or its failing) is to be kept.
    QList<bool> settled_;
    std::vector<std::unique_ptr<Ask>> pending_;
    std::vector<std::unique_ptr<Ask>> asking_;
    int started_ = 0;
};

}  // namespace rolmena
