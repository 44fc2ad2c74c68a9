/*
 * Drives a grabber's configuration one stage at a time. Start finds the program and creates an
 * empty work file. Ask runs the grabber with --configure-api for one stage, which writes that
 * stage's questions into the stage file. Asked reads that file with ParseGrabberStage into stage_
 * and emits StageReady. Answer turns the user's answers into lines with GrabberConfigLines and
 * appends them to the work file; it then asks the next stage, or, after "end", renames the work
 * file over the configuration and emits Done. Errors go through Fail, which clears the stage,
 * removes both files and emits Failed. Cancel kills a running stage and discards the same way.
 */
#include "guide_feed/grabber_setup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <csignal>
#include <filesystem>
#include <system_error>

#include "guide_feed/feed_texts.h"
#include "guide_feed/grabber_process.h"

namespace rolmena {

namespace {

// The languages a text is taken in, the first found first.
int LanguageRank(const QString& language) {
    // Lowercasing and turning '-' into '_' makes "pt-BR", "PT_BR" and "pt_br" all rank 0. Other
    // Portuguese variants rank 1, English or no language 2, and any other language 3.
    const QString lower = language.toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
    if (lower == QStringLiteral("pt_br")) {
        return 0;
    }
    if (lower == QStringLiteral("pt") || lower.startsWith(QStringLiteral("pt_"))) {
        return 1;
    }
    if (lower == QStringLiteral("en") || lower.isEmpty()) {
        return 2;
    }
    return 3;
}

// A text given in several languages, keeping the best one met so far.
struct Localized {
    QString text;
    // 4 is above every rank LanguageRank gives, so the first text offered is always taken.
    int rank = 4;

    void Offer(const QString& language, const QString& offered) {
        const int offeredRank = LanguageRank(language);
        // The comparison is strict, so among texts of equal rank the first one met stays; of a
        // "fr" title and then a "de" title, both rank 3, the "fr" one is kept.
        if (offeredRank < rank) {
            rank = offeredRank;
            // simplified trims the text and turns each run of whitespace, line breaks included,
            // into one space.
            text = offered.simplified();
        }
    }
};

// Elements that give nothing here are not questions, and the parser skips them whole.
std::optional<GrabberQuestion::Kind> KindOf(QStringView tag) {
    if (tag == u"string") {
        return GrabberQuestion::Kind::String;
    }
    if (tag == u"secretstring") {
        return GrabberQuestion::Kind::SecretString;
    }
    if (tag == u"selectone") {
        return GrabberQuestion::Kind::SelectOne;
    }
    if (tag == u"selectmany") {
        return GrabberQuestion::Kind::SelectMany;
    }
    return std::nullopt;
}

QString LastLine(const QByteArray& bytes) {
    // Trimming first keeps a trailing newline from leaving an empty last line: "a\nb\n" gives "b".
    // Empty bytes give an empty string.
    const QList<QByteArray> lines = bytes.trimmed().split('\n');
    return lines.isEmpty() ? QString() : QString::fromUtf8(lines.back()).trimmed();
}

}  // namespace

std::optional<GrabberStage> ParseGrabberStage(const QByteArray& xml, const QString& name,
                                              QString* error) {
    QXmlStreamReader reader(xml);
    GrabberStage stage;
    stage.name = name;
    // The reason is written only when the caller gave somewhere to put it; the result is always
    // nothing.
    const auto fail = [&](const QString& why) -> std::optional<GrabberStage> {
        if (error != nullptr) {
            *error = why;
        }
        return std::nullopt;
    };
    // The root must be the first element; a document that starts with anything else is refused
    // with the reader's error, if it has one.
    if (!reader.readNextStartElement() || reader.name() != u"xmltvconfiguration") {
        return fail(reader.hasError() ? reader.errorString()
                                      : QStringLiteral("não há <xmltvconfiguration>"));
    }
    while (reader.readNextStartElement()) {
        if (reader.name() == u"nextstage") {
            // A later nextstage element replaces an earlier one.
            stage.nextStage = reader.attributes().value(QStringLiteral("stage")).toString();
            reader.skipCurrentElement();
            continue;
        }
        const std::optional<GrabberQuestion::Kind> kind = KindOf(reader.name());
        if (!kind) {
            reader.skipCurrentElement();
            continue;
        }
        GrabberQuestion question;
        question.kind = *kind;
        const QXmlStreamAttributes attributes = reader.attributes();
        question.id = attributes.value(QStringLiteral("id")).toString();
        question.defaultValue = attributes.value(QStringLiteral("default")).toString();
        // An empty constant attribute counts as no constant, so the question is still asked.
        if (const QString constant = attributes.value(QStringLiteral("constant")).toString();
            !constant.isEmpty()) {
            question.constant = constant;
        }
        Localized title;
        Localized description;
        while (reader.readNextStartElement()) {
            // The lang attribute is read before readElementText, which moves the reader past this
            // element.
            const QString language = reader.attributes().value(QStringLiteral("lang")).toString();
            if (reader.name() == u"title") {
                title.Offer(language, reader.readElementText());
            } else if (reader.name() == u"description") {
                description.Offer(language, reader.readElementText());
            } else if (reader.name() == u"option") {
                GrabberQuestion::Choice choice;
                choice.value = reader.attributes().value(QStringLiteral("value")).toString();
                Localized text;
                // An option's texts are its nested text elements; its other children are skipped.
                while (reader.readNextStartElement()) {
                    if (reader.name() == u"text") {
                        const QString textLanguage =
                            reader.attributes().value(QStringLiteral("lang")).toString();
                        text.Offer(textLanguage, reader.readElementText());
                    } else {
                        reader.skipCurrentElement();
                    }
                }
                // An option with no text shows its value.
                choice.text = text.text.isEmpty() ? choice.value : text.text;
                question.choices.append(choice);
            } else {
                reader.skipCurrentElement();
            }
        }
        // A question with no title shows its id.
        question.title = title.text.isEmpty() ? question.id : title.text;
        question.description = description.text;
        if (question.id.isEmpty()) {
            return fail(QStringLiteral("uma pergunta não tem id"));
        }
        stage.questions.append(question);
    }
    // readNextStartElement stops both at the end of the root and on a malformed document, so the
    // error has to be checked here.
    if (reader.hasError()) {
        return fail(reader.errorString());
    }
    // Without a next stage Answer would not know what to ask or when to finish, so such a stage is
    // refused.
    if (stage.nextStage.isEmpty()) {
        return fail(QStringLiteral("não diz qual é a etapa seguinte"));
    }
    return stage;
}

// Any question whose answer is not one of its choices makes the whole result nothing, even if
// earlier lines were built.
std::optional<QByteArray> GrabberConfigLines(const GrabberStage& stage,
                                             const GrabberAnswers& answers) {
    QByteArray lines;
    const auto line = [&lines](const QString& id, char sign, const QString& value) {
        // A line break inside a value would make another line of its own.
        QString clean = value;
        // For example, "a\nb" is written as "a b".
        clean.replace(QLatin1Char('\n'), QLatin1Char(' '))
            .replace(QLatin1Char('\r'), QLatin1Char(' '));
        // For example, id "user", sign '=' and value "x" give the line "user=x\n".
        lines += id.toUtf8() + sign + clean.toUtf8() + '\n';
    };
    for (const GrabberQuestion& question : stage.questions) {
        const auto given = answers.constFind(question.id);
        const bool answered = given != answers.constEnd();
        const auto isChoice = [&question](const QString& value) {
            for (const GrabberQuestion::Choice& choice : question.choices) {
                if (choice.value == value) {
                    return true;
                }
            }
            return false;
        };
        switch (question.kind) {
            case GrabberQuestion::Kind::String:
            case GrabberQuestion::Kind::SecretString: {
                // A constant always wins over the answer. With no constant, an absent or empty
                // answer falls back to the default, which may itself be empty.
                QString value = question.constant.value_or(
                    answered && !given->isEmpty() ? given->front() : QString());
                line(question.id, '=', value.isEmpty() ? question.defaultValue : value);
                break;
            }
            case GrabberQuestion::Kind::SelectOne: {
                // The value is the answer, else the default, else the first choice. With choices
                // "a" and "b", no answer and no default, "a" is written.
                QString value =
                    answered && !given->isEmpty() ? given->front() : question.defaultValue;
                if (value.isEmpty() && !question.choices.isEmpty()) {
                    value = question.choices.front().value;
                }
                // A question with no choices and an empty value also ends here, and gives nothing.
                if (!isChoice(value)) {
                    return std::nullopt;
                }
                line(question.id, '=', value);
                break;
            }
            case GrabberQuestion::Kind::SelectMany: {
                // Unanswered, the default is split on ';': "x;y" chooses x and y. An answer with
                // an empty list chooses none.
                const QStringList chosen =
                    answered ? *given
                             : question.defaultValue.split(QLatin1Char(';'), Qt::SkipEmptyParts);
                for (const QString& value : chosen) {
                    if (!isChoice(value)) {
                        return std::nullopt;
                    }
                }
                // One line per choice, in the choices' order. With choices a, b and c and only b
                // chosen, this writes "id!a", "id=b" and "id!c".
                for (const GrabberQuestion::Choice& choice : question.choices) {
                    line(question.id, chosen.contains(choice.value) ? '=' : '!', choice.value);
                }
                break;
            }
        }
    }
    return lines;
}

QString DefaultGrabberConfigFile(const QString& grabberName) {
    return QDir::homePath() + QStringLiteral("/.xmltv/") + grabberName + QStringLiteral(".conf");
}

GrabberSetup::GrabberSetup(QString name, QString configFile, QString searchPath, QObject* parent)
    : QObject(parent),
      name_(std::move(name)),
      searchPath_(std::move(searchPath)),
      configFile_(std::move(configFile)) {
    // Both files sit beside the configuration: answers collect in the ".novo" file, and each
    // stage's questions arrive in the ".etapa.xml" file.
    workFile_ = configFile_ + QStringLiteral(".novo");
    stageFile_ = configFile_ + QStringLiteral(".etapa.xml");
    limit_.setSingleShot(true);
    limit_.setInterval(std::chrono::minutes(2));
    // A stage over its time is killed with its group. The finished signal then reaches Asked,
    // which reads timedOut_ to report the timeout.
    connect(&limit_, &QTimer::timeout, this, [this] {
        timedOut_ = true;
        grabbers::SignalGroup(group_, SIGKILL);
    });
    connect(&process_, &QProcess::finished, this, &GrabberSetup::Asked);
    // A process that fails to start gives no finished signal, so its limit is stopped and the
    // failure is reported here.
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            limit_.stop();
            Fail(QStringLiteral("O programa de guia %1 não pôde ser iniciado: %2.")
                     .arg(name_, process_.errorString()));
        }
    });
}

GrabberSetup::~GrabberSetup() {
    // Disconnecting first keeps the kill from running Asked and emitting Failed while the object
    // is being destroyed.
    QObject::disconnect(&process_, nullptr, this, nullptr);
    if (process_.state() != QProcess::NotRunning) {
        grabbers::SignalGroup(group_, SIGKILL);
        process_.waitForFinished(1000);
    }
    QFile::remove(stageFile_);
}

void GrabberSetup::SetTimeLimit(std::chrono::milliseconds limit) {
    limit_.setInterval(limit);
}

void GrabberSetup::Start() {
    // The given PATH is searched, or the process's own PATH when none was given.
    const std::optional<QString> program =
        grabbers::FindOnPath(name_, searchPath_.isEmpty() ? grabbers::ProcessPath() : searchPath_);
    if (!program) {
        Fail(QStringLiteral("O programa de guia %1 não foi encontrado no PATH.").arg(name_));
        return;
    }
    program_ = *program;
    // The configuration's folder may not exist yet; the work file is created in it.
    QDir().mkpath(QFileInfo(configFile_).absolutePath());
    QFile work(workFile_);
    // Truncating drops any lines left by an earlier setup that was abandoned.
    if (!work.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Fail(QStringLiteral("Não foi possível escrever a configuração em %1: %2.")
                 .arg(workFile_, work.errorString()));
        return;
    }
    work.close();
    Ask(QStringLiteral("start"));
}

bool GrabberSetup::Answer(const GrabberAnswers& answers) {
    // False while a stage is still being asked, or when no stage is shown (before the first, or
    // after Done, Fail or Cancel).
    if (Asking() || stage_.name.isEmpty()) {
        return false;
    }
    const std::optional<QByteArray> lines = GrabberConfigLines(stage_, answers);
    if (!lines) {
        return false;
    }
    QFile work(workFile_);
    // The lines count as kept only when all their bytes were written and flushed.
    if (!work.open(QIODevice::Append) || work.write(*lines) != lines->size() || !work.flush()) {
        Fail(QStringLiteral("Não foi possível escrever a configuração em %1: %2.")
                 .arg(workFile_, work.errorString()));
        // True here because false is kept for answers that are not among the choices; the failure
        // itself is reported by Failed.
        return true;
    }
    work.close();
    if (stage_.nextStage == QStringLiteral("end")) {
        std::error_code error;
        // The rename replaces an existing configuration file only now, after the last stage; until
        // then the grabber's file is untouched.
        std::filesystem::rename(workFile_.toStdString(), configFile_.toStdString(), error);
        if (error) {
            Fail(QStringLiteral("Não foi possível guardar a configuração em %1: %2.")
                     .arg(configFile_, QString::fromStdString(error.message())));
            return true;
        }
        // Clearing the stage makes any further Answer return false.
        stage_ = {};
        emit Done();
        return true;
    }
    Ask(stage_.nextStage);
    return true;
}

void GrabberSetup::Cancel() {
    if (process_.state() != QProcess::NotRunning) {
        // Without disconnecting, the kill would reach Asked and emit Failed for a cancelled setup.
        // The connection is restored for the next Start.
        QObject::disconnect(&process_, &QProcess::finished, this, &GrabberSetup::Asked);
        grabbers::SignalGroup(group_, SIGKILL);
        process_.waitForFinished(1000);
        connect(&process_, &QProcess::finished, this, &GrabberSetup::Asked);
    }
    limit_.stop();
    stage_ = {};
    Discard();
}

void GrabberSetup::Ask(const QString& stage) {
    // asking_ names the stage in messages and becomes the name of the parsed stage.
    asking_ = stage;
    timedOut_ = false;
    // Removing the old stage file keeps a previous stage's questions from being read if this one
    // writes none.
    QFile::remove(stageFile_);
    process_.setProgram(program_);
    process_.setArguments({QStringLiteral("--configure-api"), QStringLiteral("--stage"), stage,
                           QStringLiteral("--config-file"), workFile_, QStringLiteral("--output"),
                           stageFile_});
    // Standard input is the null device, so a grabber that reads from it gets end of input instead
    // of waiting until the limit.
    process_.setStandardInputFile(QProcess::nullDevice());
    grabbers::RunInOwnGroup(process_);
    // The limit is started before the process, so it also bounds a process that hangs while
    // starting.
    limit_.start();
    process_.start();
    // The group is taken from the process id right after start, for SignalGroup to kill later.
    group_ = process_.processId();
}

void GrabberSetup::Asked(int exitCode, QProcess::ExitStatus status) {
    limit_.stop();
    // The group is killed even after a normal exit, so nothing the stage started outlives it.
    grabbers::SignalGroup(group_, SIGKILL);
    const QString& name = name_;
    const QString last = LastLine(process_.readAllStandardError());
    const QString said = last.isEmpty() ? QString() : QStringLiteral(" (") + last + ')';
    // The timeout is checked first because a killed grabber also shows a failed exit status.
    if (timedOut_) {
        Fail(QStringLiteral("O programa de guia %1 não respondeu à etapa \"%2\" da configuração em "
                            "%3.")
                 .arg(name, asking_,
                      feed_texts::DurationText(std::chrono::milliseconds(limit_.interval()))));
        return;
    }
    if (status != QProcess::NormalExit || exitCode != 0) {
        Fail(QStringLiteral("O programa de guia %1 falhou na etapa \"%2\" da configuração%3.")
                 .arg(name, asking_, said));
        return;
    }
    QFile file(stageFile_);
    // A missing or unreadable stage file gives empty XML, which ParseGrabberStage refuses.
    const QByteArray xml = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    file.close();
    QFile::remove(stageFile_);
    QString error;
    std::optional<GrabberStage> stage = ParseGrabberStage(xml, asking_, &error);
    if (!stage) {
        Fail(QStringLiteral("O programa de guia %1 respondeu à etapa \"%2\" da configuração com "
                            "algo que não se entende: %3.")
                 .arg(name, asking_, error));
        return;
    }
    stage_ = std::move(*stage);
    emit StageReady();
}

void GrabberSetup::Fail(const QString& message) {
    stage_ = {};
    Discard();
    emit Failed(message);
}

void GrabberSetup::Discard() {
    QFile::remove(workFile_);
    QFile::remove(stageFile_);
}

}  // namespace rolmena
