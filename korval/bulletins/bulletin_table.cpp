/*
 * Selects a bulletin's base name as a view, so `config` must outlive a configured one.
 */
#include "korval/bulletins/bulletin_table.h"

std::string_view BulletinBaseName(const RunConfig& config, const Bulletin& bulletin) {
  if (config.AppendMode) return bulletin.WorkName;
  return config.*bulletin.ConfiguredName;
}
