#pragma once
// The built-in catalogue of the standard database as INSERT statements. Each
// builder reads one block's data files (compiled into the program) and returns
// the block's statements in insertion order: the keys of every table are the
// row positions, and later blocks refer to keys of earlier ones, so the blocks
// must run in the order of BuildOrder().
//
// A data file that is missing or malformed, or whose row count is not the one
// the key ranges need, is named in *problems (when given); the builder then
// returns what it could read, and the catalogue must not be written.
#include <QString>
#include <QStringList>
#include <vector>

namespace DBData {

QStringList SeedCategoriesChemistry(QStringList* problems = nullptr);
QStringList SeedCategoriesBiology(QStringList* problems = nullptr);
QStringList SeedCategoriesPhysics(QStringList* problems = nullptr);
QStringList SeedInstrumentsChemistryJunior(QStringList* problems = nullptr);
QStringList SeedInstrumentsChemistrySenior(QStringList* problems = nullptr);
QStringList SeedInstrumentsBiology(QStringList* problems = nullptr);
QStringList SeedInstrumentsPhysicsJunior(QStringList* problems = nullptr);
QStringList SeedInstrumentsPhysicsSenior(QStringList* problems = nullptr);
QStringList SeedBooks(QStringList* problems = nullptr);
// Chemistry, biology, then physics topics.
QStringList SeedTopics(QStringList* problems = nullptr);
// Chemistry, biology, then physics supplementary rows, each after its
// subject's standard rows.
QStringList SeedSupplementaryInstruments(QStringList* problems = nullptr);
QStringList SeedExperimentsChemistry(QStringList* problems = nullptr);
QStringList SeedExperimentsBiology(QStringList* problems = nullptr);
QStringList SeedExperimentsPhysics(QStringList* problems = nullptr);

// One data file and the rows it must hold.
struct TDataFile {
  QString Name;  // e.g. "topics_chemistry.tsv"
  QString Table; // the table its rows go into
  int Rows;
  int FirstKey; // key of its first row in that table
};

using TBuilder = QStringList (*)(QStringList*);

// One step of the catalogue build.
struct TBuildStep {
  QString Builder; // the builder's name
  TBuilder Build;
  std::vector<TDataFile> Files; // in the order their rows are written
};

// The fourteen builders in the order their statements must run.
const std::vector<TBuildStep>& BuildOrder();

// All data files of the catalogue; DataFilePath gives the resource a builder reads.
std::vector<TDataFile> DataFiles();
QString DataFilePath(const QString& name);
bool DataFileExists(const QString& name);
// Tests read the data files from a folder of copies instead of the compiled-in
// files; an empty text goes back to the compiled-in files.
void SetDataFolder(const QString& folder);

// The statements of one data file alone (as its builder writes them).
QStringList SeedFile(const QString& name, QStringList* problems = nullptr);

// The whole catalogue, every block in build order. False (with the problems
// named) when any data file is missing or malformed.
bool BuildCatalogue(QStringList& statements, QStringList& problems);

// A text as an SQL string literal: single quotes, an inner quote doubled.
QString SqlText(const QString& text);

} // namespace DBData
