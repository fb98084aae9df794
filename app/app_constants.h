#pragma once

// Fixed at build time.
inline constexpr char AppName[] = "Marvolin";
inline constexpr char AppVersion[] = "1.0";
inline constexpr int AppBuild = 50;
inline constexpr char DBFileName[] = "DB.mdb";
// The vendor's home page; a newer build announced by the update check replaces it for the run.
inline constexpr char HomePageURL[] = "https://marvolin.example.com/";
