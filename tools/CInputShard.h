#ifndef CINPUTSHARD_H
#define CINPUTSHARD_H

#include "CInputListing.h"

#include <QString>
#include <QVector>

// "--shard K/N": the K-th of N shares of a run's inputs. A file belongs to
// the share its path below its input folder (or its file name, for a file
// given by itself) hashes to, so every shard takes the same files whatever
// the order the inputs are listed or given in, the shards never overlap
// and together they take every file. Entries that cannot be taken (an
// unreadable folder, a link not followed) are shared out the same way, so
// each is reported by exactly one shard.
class CInputShard
{
public:
    // "K/N" with 1 <= K <= N; false with *reason for anything else.
    bool parse(const QString &text, QString *reason);
    bool isSet() const { return count > 0; }
    int shardIndex() const { return index; }
    int shardCount() const { return count; }

    // 1 to `count`: the share of the path.
    static int shardOf(const QString &relative, int count);
    bool takes(const QString &relative) const;
    // The entries of this share, in their order; all of them when unset.
    QVector<Input_Entry_struct> select(const QVector<Input_Entry_struct> &entries) const;

private:
    int index = 0;
    int count = 0;
};

#endif // CINPUTSHARD_H
