#pragma once

#include "pagestate.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariantMap>

// The partner page's personal link: the service's web site with "?p=" and the user's id (the
// profile's "id", else its "User_ID"), and copying it to the clipboard. Nothing loads: the
// profile is the session's.
class PartnerState : public PageState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home screen while the partner page is shown")

    // The session's profile; an empty map when there is none.
    Q_PROPERTY(QVariantMap profile READ profile WRITE setProfile NOTIFY profileChanged)
    Q_PROPERTY(QString link READ link NOTIFY profileChanged)
    // There is an id to put in the link.
    Q_PROPERTY(bool canCopy READ canCopy NOTIFY profileChanged)
    // Where partners find their statistics and promotional material.
    Q_PROPERTY(QString partnerSite READ partnerSite CONSTANT)

public:
    explicit PartnerState(QVariantMap profile = {}, QObject *parent = nullptr);

    [[nodiscard]] const QVariantMap &profile() const { return m_profile; }
    void setProfile(const QVariantMap &profile);
    [[nodiscard]] QString link() const;
    [[nodiscard]] bool canCopy() const { return !userId(m_profile).isEmpty(); }
    [[nodiscard]] static QString partnerSite();

    // The id that goes into the link: "id", or "User_ID" when "id" is missing or null; numbers
    // in decimal; empty when neither is given.
    [[nodiscard]] static QString userId(const QVariantMap &profile);

    // Puts the link on the clipboard and says so.
    Q_INVOKABLE void copyLink();

Q_SIGNALS:
    void profileChanged();

private:
    QVariantMap m_profile;
};
