// SPDX-License-Identifier: GPL-3.0-or-later

#include "FlyOffSetup.h"

#include <QSettings>

namespace {

// Loads and saves a round's heading, roster path and optional rules under one group of the user's
// settings. Loading goes value by value: the heading and roster come back as stored, while each
// number of the rules must lie in its range or is replaced. Saving writes the same keys, then
// loads them again and compares, so a key written here must also be read by load() and compared at
// the end of save(). The rules count as present only by their own flag, not by their values.
const QString group = QStringLiteral("flyOffRound");

} // namespace

FlyOffSetup FlyOffSetup::load()
{
    // Opened without arguments, QSettings uses the application's own organisation and name, so
    // load() and save() must both run after those are set to meet in the same place.
    QSettings settings;
    settings.beginGroup(group);
    FlyOffSetup setup;
    setup.header.contest = settings.value(QStringLiteral("contest")).toString();
    setup.header.contestClass = settings.value(QStringLiteral("class")).toString();
    setup.header.round = settings.value(QStringLiteral("round")).toString();
    setup.header.date = settings.value(QStringLiteral("date")).toString();
    // A settings file may give a list of one name back as a plain string; toStringList() makes a
    // list of one of it again.
    setup.header.jury = settings.value(QStringLiteral("jury")).toStringList();
    setup.rosterPath = settings.value(QStringLiteral("roster")).toString();
    // Without the flag, as on a first run, rules stays empty and any numbers still stored are
    // ignored.
    if (settings.value(QStringLiteral("rulesSet"), false).toBool()) {
        FlightRules rules;
        // A value out of its range, from an older or a hand-edited file,
        // falls back to the default rather than reach the flights rule.
        const auto within = [](int value, int least, int most, int otherwise) {
            return value >= least && value <= most ? value : otherwise;
        };
        // Read before the raise, whose upper limit depends on it.
        rules.aboveTenths = within(
            settings.value(QStringLiteral("above")).toInt(), minHeightTenths, maxHeightTenths, rules.aboveTenths);
        rules.spikeTenths = within(
            settings.value(QStringLiteral("spike")).toInt(), minHeightTenths, maxHeightTenths, rules.spikeTenths);
        // For the maximum, the launch window and the signature, 0 means none, and a value out of
        // range becomes 0 too.
        rules.roundMaxSeconds
            = std::uint32_t(within(settings.value(QStringLiteral("max")).toInt(), 0, int(maxRoundMaxSeconds), 0));
        rules.launchSeconds
            = std::uint32_t(within(settings.value(QStringLiteral("launch")).toInt(), 0, int(maxLaunchSeconds), 0));
        rules.signatureWanted
            = std::uint32_t(within(settings.value(QStringLiteral("signature")).toInt(), 0, int(maxSignatureWanted), 0));
        // With no signature wanted, its window and raise are not read and keep the defaults of
        // FlightRules; save() and RoundDialog::setup() count on this.
        if (rules.signatureWanted != 0) {
            rules.signatureSeconds = std::uint32_t(within(settings.value(QStringLiteral("signatureWindow")).toInt(),
                int(minSignatureSeconds), int(maxSignatureSeconds), int(defaultSignatureSeconds)));
            // The raise must stay below the start height: with aboveTenths 20 it may be 19 at
            // most. If that limit falls under minRaiseTenths, no stored value passes and the
            // default raise stays, which the next test then checks.
            rules.raiseTenths = within(settings.value(QStringLiteral("raise")).toInt(), minRaiseTenths,
                std::min(maxRaiseTenths, rules.aboveTenths - 1), rules.raiseTenths);
            // Where no raise fits below a flight's start, none is counted.
            if (rules.raiseTenths >= rules.aboveTenths)
                rules.signatureSeconds = rules.signatureWanted = 0;
        }
        setup.rules = rules;
    }
    return setup;
}

// True only when load() gives back equal fields, so a value that load() would replace as out of
// range also makes this false.
bool FlyOffSetup::save() const
{
    QSettings settings;
    settings.beginGroup(group);
    settings.setValue(QStringLiteral("contest"), header.contest);
    settings.setValue(QStringLiteral("class"), header.contestClass);
    settings.setValue(QStringLiteral("round"), header.round);
    settings.setValue(QStringLiteral("date"), header.date);
    settings.setValue(QStringLiteral("jury"), header.jury);
    settings.setValue(QStringLiteral("roster"), rosterPath);
    settings.setValue(QStringLiteral("rulesSet"), rules.has_value());
    // Without rules the old numbers stay in the settings; the flag written above keeps load() from
    // using them.
    if (rules) {
        settings.setValue(QStringLiteral("above"), rules->aboveTenths);
        settings.setValue(QStringLiteral("spike"), rules->spikeTenths);
        settings.setValue(QStringLiteral("max"), rules->roundMaxSeconds);
        settings.setValue(QStringLiteral("launch"), rules->launchSeconds);
        settings.setValue(QStringLiteral("signature"), rules->signatureWanted);
        settings.setValue(QStringLiteral("signatureWindow"), rules->signatureSeconds);
        settings.setValue(QStringLiteral("raise"), rules->raiseTenths);
    }
    settings.sync();
    // Read back, not taken on the status's word: it is kept only if the
    // next run will find it.
    const FlyOffSetup kept = load();
    // Two absent rules are the same. The raise is compared only when a signature is wanted, since
    // load() does not read it otherwise.
    const auto sameRules = [](const std::optional<FlightRules> &a, const std::optional<FlightRules> &b) {
        return a.has_value() == b.has_value()
            && (!a
                || (a->aboveTenths == b->aboveTenths && a->spikeTenths == b->spikeTenths
                    && a->roundMaxSeconds == b->roundMaxSeconds && a->launchSeconds == b->launchSeconds
                    && a->signatureWanted == b->signatureWanted && a->signatureSeconds == b->signatureSeconds
                    && (a->signatureWanted == 0 || a->raiseTenths == b->raiseTenths)));
    };
    return kept.header.contest == header.contest && kept.header.contestClass == header.contestClass
        && kept.header.round == header.round && kept.header.date == header.date && kept.header.jury == header.jury
        && kept.rosterPath == rosterPath && sameRules(kept.rules, rules);
}
