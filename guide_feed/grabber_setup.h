#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <optional>

// Setting up a TV guide grabber that has the "apiconfig" capability, through
// XMLTV's configuration protocol. QtCore only.
//
// The protocol goes by stages. `tv_grab_xx --configure-api --stage NAME
// --config-file FILE --output OUT` writes into OUT an <xmltvconfiguration>
// of questions: <string>, <secretstring>, <selectone> and <selectmany>, each
// with an id, a default, titles and descriptions in several languages, and
// <option value="..."> choices with their texts; and last <nextstage
// stage="..."/>. The answers are added to the configuration file as
// "id=value" lines ("id!value" for the choices of a selectmany left out),
// and the next stage is asked, the grabber reading the answers so far from
// that file, until the next stage is "end". The stage "select-channels" is
// the grabber's list of channels (its --list-channels) as a selectmany of
// id "channel". The first stage is "start".
//
// Here the answers go into a new file beside the grabber's configuration,
// which takes its place only once the last stage is answered: a setting up
// abandoned halfway leaves the grabber's configuration as it was.
//
// How the origin box is to use it: it builds a form from each Stage (a line
// edit per string, a password field per secretstring, a combo box per
// selectone, a checkable list per selectmany, each with its title, its
// description as a tooltip and its default), calls Answer with what the user
// chose, and closes on Done or shows Failed's message.
namespace rolmena {

struct GrabberQuestion {
    enum class Kind { String, SecretString, SelectOne, SelectMany };
    struct Choice {
        QString value;
        QString text;
        friend bool operator==(const Choice&, const Choice&) = default;
    };
    Kind kind = Kind::String;
    QString id;
    // In Portuguese when the grabber has it, else in English, else the first
    // language given.
    QString title;
    QString description;
    QString defaultValue;
    // A value the grabber fixed: not asked, written as it is.
    std::optional<QString> constant;
    QList<Choice> choices;
};

struct GrabberStage {
    QString name;
    QList<GrabberQuestion> questions;
    QString nextStage;  // "end" after the last
};

// Reads a stage's <xmltvconfiguration>; nothing, and the reason in
// `error`, when it is none.
std::optional<GrabberStage> ParseGrabberStage(const QByteArray& xml, const QString& name,
                                              QString* error = nullptr);

// By question id: the text of a string, the value chosen of a selectone, the
// values chosen of a selectmany. An id left out takes the default.
using GrabberAnswers = QHash<QString, QStringList>;

// The configuration lines the answers make, in the order of the questions;
// nothing when an answer is not one of its question's choices.
std::optional<QByteArray> GrabberConfigLines(const GrabberStage& stage,
                                             const GrabberAnswers& answers);

// Where a grabber keeps its configuration unless told: ~/.xmltv/NAME.conf.
QString DefaultGrabberConfigFile(const QString& grabberName);

class GrabberSetup : public QObject {
    Q_OBJECT

  public:
    // `name`: the grabber ("tv_grab_pt_meo"), looked for on `searchPath` (a
    // PATH; the process's own when empty) when the setting up starts;
    // `configFile`: its configuration file.
    GrabberSetup(QString name, QString configFile, QString searchPath = {},
                 QObject* parent = nullptr);
    ~GrabberSetup() override;

    // The time each stage may take; 2 minutes unless set (the channels'
    // stage may ask a server).
    void SetTimeLimit(std::chrono::milliseconds limit);

    // Asks the first stage.
    void Start();
    // Answers the stage shown and asks the next one; false, and nothing
    // asked, when an answer is not one of its question's choices.
    bool Answer(const GrabberAnswers& answers);
    // Gives up: the grabber's configuration stays as it was.
    void Cancel();

    const GrabberStage& Stage() const { return stage_; }
    bool Asking() const { return process_.state() != QProcess::NotRunning; }

  signals:
    void StageReady();
    // The grabber's configuration file holds every answer.
    void Done();
    // A stage failed: one sentence of Brazilian Portuguese, with the
    // grabber's last line on stderr when it wrote one.
    void Failed(const QString& message);

  private:
    void Ask(const QString& stage);
    void Asked(int exitCode, QProcess::ExitStatus status);
    void Fail(const QString& message);
    void Discard();

    QString name_;
    QString searchPath_;
    QString program_;
    QString configFile_;
    QString workFile_;
    QString stageFile_;
    QString asking_;
    GrabberStage stage_;
    QProcess process_;
    QTimer limit_;
    qint64 group_ = 0;
    bool timedOut_ = false;
};

}  // namespace rolmena
