#pragma once

#include <QString>
#include <chrono>
#include <cstddef>
#include <string>

#include "core/time_zone.h"

// The guide feed's words, in Brazilian Portuguese: counts, sizes, moments and
// ages, always in the Portuguese form ("247.498 programas") whatever the
// locale of the process.
namespace rolmena::feed_texts {

// "247.498"
QString Number(std::size_t number);
// "12.345 programas", "1 programa".
QString CountOf(std::size_t count, const char* one, const char* many);
// "20 KiB", "2 GiB": a size limit, in whole units.
QString DataSize(qint64 bytes);
// "13/12/2026 às 20:00", on the wall clock of the zone.
QString WhenText(std::chrono::sys_seconds instant, const ZoneRules& zone);
// "há 14 horas", "há 3 dias", "há menos de um minuto".
QString AgeText(std::chrono::seconds age);
// "2 minutos", "1 segundo", "5 minutos e 20 segundos", "1 hora e 30 minutos".
QString DurationText(std::chrono::milliseconds duration);
// "\"text\""
QString Quoted(const QString& text);
// A sentence as a clause inside another: its final full stop dropped.
QString WithoutFinalStop(const QString& sentence);

}  // namespace rolmena::feed_texts
