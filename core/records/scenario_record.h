#pragma once
// The base of every record a scenario defines: a name taken from its file
// name, whether it was read completely, and whether it came from a plugin.
#include <string>
#include <string_view>

class DataStream;

// True while a plugin's data is read; every record made meanwhile carries it.
extern bool gRecordsFromPlugin;
void SetRecordsFromPlugin(bool fromPlugin);

// A length-byte string read into a new string: a read past the end of the
// data leaves its string as it was, which must then be empty, never the
// string read before.
std::string ReadRecordString(DataStream& stream);

class ScenarioRecord {
 public:
  ScenarioRecord();
  // Named from the stream's last path part; nothing is read.
  explicit ScenarioRecord(DataStream& stream);
  // Named from the other's file name; not loaded, and from a plugin only when
  // a plugin's data is being read now.
  ScenarioRecord(const ScenarioRecord& other);
  ScenarioRecord& operator=(const ScenarioRecord&) = delete;
  virtual ~ScenarioRecord();

  virtual const std::string& GetName() const;
  // The file name becomes the path; the name is the part after its last
  // separator, less a three-letter extension when longer than 4 characters.
  virtual void SetName(std::string_view path);

  const std::string& GetFileName() const { return fileName_; }
  bool IsLoaded() const { return loaded_; }
  bool IsFromPlugin() const { return fromPlugin_; }

 protected:
  void SetLoaded(bool loaded) { loaded_ = loaded; }

 private:
  void NameFrom(std::string_view path);

  bool loaded_ = false;
  std::string name_;
  std::string fileName_;
  bool fromPlugin_ = false;
};
