#pragma once

#include "service/HttpClient.h"
#include "service/Settings.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

// A condition icon that could not be loaded from the cache; the message is the file system's or
// the PNG decoder's.
class EIconLoadError : public EBrisoraError {
public:
    using EBrisoraError::EBrisoraError;
};

// One icon to download among others: where from, where to, and why a body that came was not kept.
struct TIconDownload {
    QString address;
    QString filePath;
    QString notKept;
};

// Downloads that run at once at most: a server sees no more connections of one command.
constexpr qsizetype MaxDownloadsAtOnce = 6;

// Icons downloaded once into a folder and loaded from there on every display.
class TIconCache {
public:
    // GET of the icon address into the cache file; `notKept` (never null here) receives why a
    // body that came was not kept.
    using TDownload = std::function<void(const QString &address, const QString &filePath, QString *notKept)>;
    // Several such GETs side by side, each download's `notKept` filled in.
    using TDownloadMany = std::function<void(QList<TIconDownload> &downloads)>;

    // `download` defaults to DownloadFile with the settings' icon download client; `downloadMany`
    // to DownloadFiles with it when neither is given, else to `download` for each in turn.
    TIconCache(QString folder, TServiceSettings settings, TDownload download = {}, TDownloadMany downloadMany = {});

    // ChooseFolder beside the running executable, with the user's cache folder (UserCacheFolder)
    // as the other place; without one, a folder of this run's own in the system's temporary
    // folder, removed when the program ends.
    static QString DefaultFolder();
    static QString DefaultFolder(const QString &programFolder);
    // "Temporal" in programFolder when that folder exists and takes new files, or can be made there;
    // otherwise "Temporal" in fallbackBase, which the first download creates. An installed program
    // usually finds its own folder closed to the user and falls back; one in a system folder
    // (IsSystemFolder) always does, even for root, without a look inside that folder.
    static QString ChooseFolder(const QString &programFolder, const QString &fallbackBase);
    // /usr, /opt, /bin, /sbin or a folder in them, where packages install programs and no program
    // keeps files of its own; links are followed.
    static bool IsSystemFolder(const QString &folder);
    // One or more ASCII letters and digits, nothing else.
    static bool IsValidIconCode(const QString &code);

    QString Folder() const { return FFolder; }
    QString IconAddress(const QString &code) const; // icon base address + "/img/w/" + code + ".png"
    QString CachePath(const QString &code) const;   // folder + "/" + code + ".png"

    // Downloads the icon when no regular file stands at its path (nothing, a dangling link, a
    // pipe, a socket or a device, which the download replaces), then decodes the file; nothing
    // at the path is opened in a way that could wait. Throws EIconLoadError, with the reason a
    // downloaded body was not kept when there was one, or else what stands at the path; lets
    // ETransferCancelled through when the download is given up. A file that holds the same
    // bytes as when it was last decoded gives the same picture again without a decode.
    QImage Load(const QString &code) const;

    // Downloads side by side the icons of `codes` that have no regular file in the folder, each
    // code once; until ForgetFetchedAhead, Load fetches none of these codes again, and fails for
    // one whose download did not give a file as it would have after its own download.
    void FetchAhead(const QStringList &codes) const;
    void ForgetFetchedAhead() const;

private:
    struct TDecoded {
        QByteArray file;
        QImage picture;
    };

    QString FFolder;
    TServiceSettings FSettings;
    TDownload FDownload;
    TDownloadMany FDownloadMany;
    // The codes FetchAhead fetched, with why the body that came was not kept.
    mutable QHash<QString, QString> FFetchedAhead;
    void Forget(const QString &code) const;
    // Before the first download: removes what downloads of a killed program left in the folder.
    void RemoveStaleDownloadsOnce() const;

    // The icons decoded so far, by code, and the bytes they and their files take.
    mutable std::map<QString, TDecoded> FDecoded;
    mutable qint64 FDecodedBytes = 0;
    // Whether the downloads a killed program left in the folder have been removed (before the
    // first download).
    mutable bool FStaleRemoved = false;
};

// GET of the trimmed address into the file, through a fresh client; every failure is silent and
// leaves no file behind (the body goes to a temporary file renamed into place on success), except
// a transfer given up by the thread's wait, which throws ETransferCancelled. Only a body that
// LoadPngIntoBitmap would take is kept; when a body came but was not kept (no icon, or it could
// not be written), or the folder takes no files, `notKept` (when given) receives why.
void DownloadFile(const QString &address, const QString &filePath, const THttpClientOptions &options,
                  QString *notKept = nullptr);

// DownloadFile of each, MaxDownloadsAtOnce at a time side by side, each through a fresh client.
void DownloadFiles(QList<TIconDownload> &downloads, const THttpClientOptions &options);

// Decodes a PNG file with its transparency. Throws EIconLoadError when the file cannot be opened,
// is no regular file, is no valid PNG, or holds a picture larger than any icon (512 x 512).
QImage LoadPngIntoBitmap(const QString &filePath);
