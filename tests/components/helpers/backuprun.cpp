// backuprun MACHINE FOLDER NAME PASSWORD PATH...: backs the paths up into FOLDER\NAME on the
// machine in MACHINE; with --restore instead of the paths, puts everything in the archive back,
// replacing what is there. Exits with the kit's status (0 done, 1 any failure).
#include <iostream>
#include <string>

#include "components/BackupKit.h"
#include "os/machine/Machine.h"

int main(int argc, char** argv) {
    if (argc < 6) {
        std::cerr << "usage: backuprun MACHINE FOLDER NAME PASSWORD PATH...\n";
        return 2;
    }
    win::UseMachine(argv[1]);
    vantrell::backupkit::BackupKit kit;
    long status = -1;
    if (std::string(argv[5]) == "--restore") {
        vantrell::backupkit::RestoreJob job;
        kit.SetFolder(argv[2]);
        job.Set("ArchiveName", std::string(argv[3]));
        job.Set("Password", std::string(argv[4]));
        job.Set("ReplaceExisting", true);
        job.selection.AddFiles("*", true);
        kit.RunRestore(job, status);
        if (status != 0) std::cerr << kit.LastOutcome().error << '\n';
        return status == 0 ? 0 : 1;
    }
    vantrell::backupkit::BackupJob job;
    kit.SetFolder(argv[2]);
    job.Set("ArchiveFolder", std::string(argv[2]));
    job.Set("ArchiveName", std::string(argv[3]));
    job.Set("CompressionLevel", 9L);
    job.Set("Password", std::string(argv[4]));
    for (int i = 5; i < argc; ++i) job.selection.AddFiles(argv[i], true);
    kit.RunBackup(job, status);
    if (status != 0) std::cerr << kit.LastOutcome().error << '\n';
    return status == 0 ? 0 : 1;
}
