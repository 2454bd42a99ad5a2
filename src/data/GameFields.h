#pragma once
// Readable names of the game schema's field ids, grouped by table in declaration order:
// kField + the table's singular name + the field's role. Fields the player only keeps
// (old, retired or editor-only ones) carry their id in the name. The types are noted
// for reference; src/data/SchemaTables.cpp holds the full rows.

// Game (table -1)
constexpr int kFieldGameRandomText = 370;                    // string
constexpr int kFieldGameSavegameText = 537;                  // string
constexpr int kFieldGameScenes = 117;                        // link list
constexpr int kFieldGameCharacters = 118;                    // link list
constexpr int kFieldGameInterfaces = 662;                    // link list
constexpr int kFieldGameFonts = 120;                         // link list
constexpr int kFieldGameLanguages = 259;                     // link list
constexpr int kFieldGameStartScene = 121;                    // link
constexpr int kFieldGameItems = 349;                         // link list
constexpr int kFieldGameLoading = 358;                       // link
constexpr int kFieldGameText124 = 124;                       // string
constexpr int kFieldGameText125 = 125;                       // string
constexpr int kFieldGameResolution = 126;                    // point
constexpr int kFieldGameCursors = 215;                       // link list
constexpr int kFieldGameIntroVideo = 224;                    // path
constexpr int kFieldGameCommandResetMode = 244;              // int
constexpr int kFieldGameSceneFadeTime = 234;                 // int
constexpr int kFieldGameScrollSpeed = 246;                   // int
constexpr int kFieldGamePlayIntro = 247;                     // bool
constexpr int kFieldGameStartCharacter = 303;                // link
constexpr int kFieldGameRightClickMode = 304;                // int
constexpr int kFieldGameItemsOnCursor = 305;                 // bool
constexpr int kFieldGameCurrentLanguage = 306;               // link
constexpr int kFieldGameKeyActions = 318;                    // link list
constexpr int kFieldGameNewGameAction = 368;                 // link
constexpr int kFieldGameRightClickAction = 337;              // link
constexpr int kFieldGameEditorText369 = 369;                 // string
constexpr int kFieldGameLongPressTime = 377;                 // int
constexpr int kFieldGameLeftDoubleClickMode = 378;           // int
constexpr int kFieldGameLeftDoubleClickAction = 379;         // link
constexpr int kFieldGameLongPressReleaseMode = 380;         // int
constexpr int kFieldGameLongPressReleaseAction = 381;       // link
constexpr int kFieldGameLeftHoldMode = 385;                  // int
constexpr int kFieldGameLeftHoldAction = 386;                // link
constexpr int kFieldGameParticleContainers = 448;            // link list
constexpr int kFieldGameSceneFadeKind = 547;                 // int
constexpr int kFieldGameMinFilter = 548;                     // int
constexpr int kFieldGameMagFilter = 549;                     // int
constexpr int kFieldGameCurrentCharacter = 468;              // link
constexpr int kFieldGameShownScene = 469;                    // link
constexpr int kFieldGameScrollPosition = 470;                // point
constexpr int kFieldGameScrollTarget = 471;                  // point
constexpr int kFieldGameScrolling = 472;                     // bool
constexpr int kFieldGameHorizontalFollowState = 473;         // int
constexpr int kFieldGameVerticalFollowState = 474;           // int
constexpr int kFieldGameOldFlag475 = 475;                    // bool
constexpr int kFieldGameRunningDialog = 476;                 // link
constexpr int kFieldGameActiveText = 477;                    // link
constexpr int kFieldGameOldList478 = 478;                    // link list
constexpr int kFieldGameMenuHidesInterfaces = 628;          // bool: with a menu scene's 292
constexpr int kFieldGameInterfacesHidden = 479;              // bool
constexpr int kFieldGameCutscene = 480;                      // bool
constexpr int kFieldGameDialogAction = 481;                  // link: the chosen dialog line's action
constexpr int kFieldGameLink482 = 482;                       // link
constexpr int kFieldGamePendingCommand = 483;                // link
constexpr int kFieldGamePendingUsedItem = 484;               // link
constexpr int kFieldGamePendingItemFlag = 485;               // bool
constexpr int kFieldGamePendingEventType = 615;              // int
constexpr int kFieldGameRememberedObject = 486;              // link
constexpr int kFieldGameOldInt556 = 556;                     // int
constexpr int kFieldGameOldFlag487 = 487;                    // bool
constexpr int kFieldGameFollowCharacter = 561;               // bool
constexpr int kFieldGameFollowedCharacter = 611;             // link
constexpr int kFieldGameLeftClickMode = 562;                 // int
constexpr int kFieldGameLeftClickAction = 563;               // link
constexpr int kFieldGameSkipTextsWhileBlocked = 565;         // bool
constexpr int kFieldGameActionsDuringDialog = 578;           // bool
constexpr int kFieldGameDialogAside = 579;                   // link: the dialog put aside while a menu is shown
constexpr int kFieldGameStopWalkOnAction = 582;              // bool
constexpr int kFieldGameCharacterSpeechMode = 583;           // int
constexpr int kFieldGameDataPath616 = 616;                   // path
constexpr int kFieldGameContainerCountS = 617;               // int
constexpr int kFieldGameContainerPathS = 618;                // path
constexpr int kFieldGameContainerCountC = 619;               // int
constexpr int kFieldGameContainerPathC = 620;                // path
constexpr int kFieldGameVideoCount = 621;                    // int
constexpr int kFieldGameVideoPath = 622;                     // path
constexpr int kFieldGameEditorText627 = 627;                 // string
constexpr int kFieldGameSelectedCommand = 610;               // link
constexpr int kFieldGameActionTextMode = 588;                // int
constexpr int kFieldGameActionTextFont = 589;                // link
constexpr int kFieldGameActionTextRect = 590;                // rect
constexpr int kFieldGameShake = 629;                         // bool
constexpr int kFieldGameShakeStrength = 630;                 // int
constexpr int kFieldGameShakeInterval = 631;                 // int
constexpr int kFieldGameFreeTextParameter = 592;             // int: passed to free texts
constexpr int kFieldGameCharacterTextParameter = 593;        // int: passed to character texts
// Earlier names of 592 and 593, kept while code moves to the new ones.
constexpr int kFieldGameTextOutputMode = kFieldGameFreeTextParameter;
constexpr int kFieldGameSpeechOutputMode = kFieldGameCharacterTextParameter;
constexpr int kFieldGameCutsceneAction = 633;                // link
constexpr int kFieldGameKeepSceneCharacters = 642;           // bool
constexpr int kFieldGameClickBlocking = 643;                 // int
constexpr int kFieldGameTextSpeed = 646;                     // int, percent
constexpr int kFieldGameScripts = 651;                       // link list
constexpr int kFieldGameInterfaceClasses = 661;              // link list
constexpr int kFieldGameFollowBorderX = 667;                 // int
constexpr int kFieldGameFollowBorderY = 668;                 // int
constexpr int kFieldGameSpriteCacheSize = 669;               // int
constexpr int kFieldGameContainerCountI = 670;               // int
constexpr int kFieldGameContainerPathI = 671;                // path
constexpr int kFieldGameContainerCountO = 682;               // int
constexpr int kFieldGameContainerPathO = 683;                // path
constexpr int kFieldGameObjectTextFont = 685;                // link
constexpr int kFieldGameUsedItem = 686;                      // link
constexpr int kFieldGameObjectUnderCursor = 687;             // link
constexpr int kFieldGameEdgeScrollWidthX = 689;              // int
constexpr int kFieldGameEdgeScrollWidthY = 690;              // int
constexpr int kFieldGameVideosScrambled = 699;               // bool
constexpr int kFieldGameOuterDataFolder = 700;               // string
constexpr int kFieldGameDataFolder = 701;                    // string
constexpr int kFieldGameObjectSpeechMode = 702;              // int
constexpr int kFieldGameModels = 717;                        // link list
constexpr int kFieldGameItemFlag = 730;                      // bool
constexpr int kFieldGameGraphicsSetting731 = 731;            // int
constexpr int kFieldGameGraphicsSetting732 = 732;            // int
constexpr int kFieldGameGraphicsSetting733 = 733;            // int
constexpr int kFieldGameVideoObject = 735;                   // link
constexpr int kFieldGameVideoPosition = 736;                 // point
constexpr int kFieldGameVideoText1 = 737;                    // string
constexpr int kFieldGameVideoText2 = 738;                    // string
constexpr int kFieldGamePreallocatedTextures1 = 739;         // int
constexpr int kFieldGamePreallocatedTextures2 = 740;         // int

// Scenes (table 4)
constexpr int kFieldSceneBackground = 236;                   // sprite
constexpr int kFieldSceneNameText = 364;                     // link
constexpr int kFieldSceneMusic = 132;                        // path
constexpr int kFieldSceneContinueMusic = 365;                // bool
constexpr int kFieldSceneInt133 = 133;                       // int
constexpr int kFieldSceneMusicVolume = 315;                  // int
constexpr int kFieldSceneMusicBalance = 316;                 // int
constexpr int kFieldSceneObjects = 136;                      // link list
constexpr int kFieldSceneEdgeScrolling = 232;                // bool
constexpr int kFieldSceneIsMenu = 292;                       // bool
constexpr int kFieldSceneCursor = 293;                       // link
constexpr int kFieldSceneSavegameAreas = 322;                // rect list
constexpr int kFieldSceneSavegameScrollStep = 323;           // int
constexpr int kFieldSceneValues = 332;                       // link list
constexpr int kFieldSceneConditions = 330;                   // link list
constexpr int kFieldSceneActions = 335;                      // link list
constexpr int kFieldSceneFont = 348;                         // link
constexpr int kFieldSceneParticleContainer = 441;            // link
constexpr int kFieldSceneLightMap = 550;                     // path
constexpr int kFieldSceneScrollBounds = 568;                 // rect
constexpr int kFieldSceneBrightness = 594;                   // int
constexpr int kFieldSceneWaySystems = 640;                   // link list
constexpr int kFieldSceneActiveWaySystem = 641;              // link
constexpr int kFieldSceneActionAreas = 681;                  // link list

// Objects (table 6)
constexpr int kFieldObjectNameText = 251;                    // link
constexpr int kFieldObjectPolygon = 341;                     // point list
constexpr int kFieldObjectDirection = 222;                   // int
constexpr int kFieldObjectCondition = 169;                   // link
constexpr int kFieldObjectPicture = 170;                     // link
constexpr int kFieldObjectAnimation = 171;                   // link
constexpr int kFieldObjectActions = 172;                     // link list
constexpr int kFieldObjectOldList174 = 174;                  // link list
constexpr int kFieldObjectConditions = 175;                  // link list
constexpr int kFieldObjectAnimations = 176;                  // link list
constexpr int kFieldObjectPaintOrder = 329;                  // int
constexpr int kFieldObjectValues = 333;                      // link list
constexpr int kFieldObjectWalkTo = 339;                      // point
constexpr int kFieldObjectIsItem = 350;                      // bool
constexpr int kFieldObjectInvertCondition = 359;             // bool
constexpr int kFieldObjectAcceptsDefaultCommand = 384;       // bool
constexpr int kFieldObjectParticleContainer = 467;           // link
constexpr int kFieldObjectScrollPercentX = 538;              // int
constexpr int kFieldObjectScrollPercentY = 539;              // int
constexpr int kFieldObjectVisibility = 600;                  // int
constexpr int kFieldObjectVisibilityTarget = 601;            // int
constexpr int kFieldObjectVisibilityFadeTime = 602;          // int
constexpr int kFieldObjectOverlayAnimation = 665;            // link
constexpr int kFieldObjectOverlayOffset = 666;               // point

// Buttons (table 2)
constexpr int kFieldButtonOldKind = 153;                     // int
constexpr int kFieldButtonPicture1 = 342;                    // link
constexpr int kFieldButtonPicture2 = 343;                    // link
constexpr int kFieldButtonCursor = 229;                      // link
constexpr int kFieldButtonNameText = 295;                    // link
constexpr int kFieldButtonText = 296;                        // link
constexpr int kFieldButtonType = 297;                        // int
constexpr int kFieldButtonCommandKind = 612;                 // int
constexpr int kFieldButtonHitFilter = 336;                   // int
constexpr int kFieldButtonOldSwitch387 = 387;                // bool
constexpr int kFieldButtonUsableOnCharacter = 613;           // bool
constexpr int kFieldButtonPolygon = 454;                     // point list
constexpr int kFieldButtonActions = 455;                     // link list
constexpr int kFieldButtonCondition = 543;                   // link
constexpr int kFieldButtonInvertCondition = 544;             // bool
constexpr int kFieldButtonAnimation = 545;                   // link
constexpr int kFieldButtonAnimations = 546;                  // link list
constexpr int kFieldButtonCarriesItem = 567;                 // bool
constexpr int kFieldButtonCommandGroup = 584;                // link list

// Interfaces (table 1)
constexpr int kFieldInterfaceItemStep = 138;                 // int
constexpr int kFieldInterfaceBackground = 238;               // sprite
constexpr int kFieldInterfaceButtons = 140;                  // link list
constexpr int kFieldInterfaceDefaultCommand = 298;           // link
constexpr int kFieldInterfacePosition = 302;                 // point
constexpr int kFieldInterfacePlacement = 314;                // int
constexpr int kFieldInterfaceActionTextFont = 320;           // link
constexpr int kFieldInterfaceActionTextRect = 319;           // rect
constexpr int kFieldInterfaceOldSwitch389 = 389;             // bool
constexpr int kFieldInterfaceDockSpace = 324;                // int
constexpr int kFieldInterfacePolygon = 325;                  // point list
constexpr int kFieldInterfaceHideAction = 388;               // link
constexpr int kFieldInterfaceConditions = 452;               // link list
constexpr int kFieldInterfaceValues = 453;                   // link list
constexpr int kFieldInterfaceOldList608 = 608;               // link list
constexpr int kFieldInterfaceFirstVisibleItem = 609;         // int
constexpr int kFieldInterfaceOldSwitch586 = 586;             // bool
constexpr int kFieldInterfaceShown = 606;                    // bool
constexpr int kFieldInterfaceAlpha = 603;                    // int
constexpr int kFieldInterfaceAlphaTarget = 604;              // int
constexpr int kFieldInterfaceAlphaFadeTime = 605;            // int
constexpr int kFieldInterfaceCurrentCommand = 607;           // link
constexpr int kFieldInterfaceShowsActionText = 587;          // bool
constexpr int kFieldInterfaceClass = 659;                    // link
constexpr int kFieldInterfaceSavedPosition = 688;            // point

// InterfaceClasses (table 31)
constexpr int kFieldInterfaceClassName = 660;                // string

// Points (table 5)
constexpr int kFieldPointScale = 145;                        // int
constexpr int kFieldPointPosition = 146;                     // point
constexpr int kFieldPointConnections = 147;                  // link list

// WaySystems (table 29)
constexpr int kFieldWaySystemWalkBorder = 638;               // point list: the walk border
constexpr int kFieldWaySystemPoints = 639;                   // link list

// ActionAreas (table 32)
constexpr int kFieldActionAreaPolygon = 674;                 // point list
constexpr int kFieldActionAreaAreaActions = 675;             // link list

// AreaActions (table 33)
constexpr int kFieldAreaActionCharacter = 678;               // link
constexpr int kFieldAreaActionAnyScene = 679;                // bool
constexpr int kFieldAreaActionAction = 680;                  // link

// Sprites (table 13)
constexpr int kFieldSpritePicture = 237;                     // sprite

// Cursors (table 15)
constexpr int kFieldCursorOldPictures240 = 240;              // sprite list
constexpr int kFieldCursorOldPictures241 = 241;              // sprite list
constexpr int kFieldCursorActiveAnimation = 647;             // link
constexpr int kFieldCursorInactiveAnimation = 648;           // link
constexpr int kFieldCursorOldHotSpot = 239;                  // point

// Loadings (table 21)
constexpr int kFieldLoadingFile = 357;                       // path
constexpr int kFieldLoadingPicture1 = 353;                   // sprite
constexpr int kFieldLoadingPicture2 = 355;                   // sprite
constexpr int kFieldLoadingSwitch = 356;                     // bool

// Characters (table 0)
constexpr int kFieldCharacterNameText = 271;                 // link
constexpr int kFieldCharacterWalkSound = 272;                // path
constexpr int kFieldCharacterInventoryInterfaces = 585;      // link list
constexpr int kFieldCharacterTextFont = 275;                 // link
constexpr int kFieldCharacterCurrentOutfit = 276;            // link
constexpr int kFieldCharacterCommentSet = 277;               // link
constexpr int kFieldCharacterDialogCursor = 283;             // link
constexpr int kFieldCharacterDialogs = 278;                  // link list
constexpr int kFieldCharacterOldTexts = 279;                 // link list
constexpr int kFieldCharacterActions = 280;                  // link list
constexpr int kFieldCharacterOutfits = 281;                  // link list
constexpr int kFieldCharacterCommentSets = 282;              // link list
constexpr int kFieldCharacterStartObject = 311;              // link
constexpr int kFieldCharacterValues = 334;                   // link list
constexpr int kFieldCharacterConditions = 331;               // link list
constexpr int kFieldCharacterScaled = 456;                   // bool
constexpr int kFieldCharacterDialogHoverFont = 457;          // link
constexpr int kFieldCharacterDialogFont = 581;               // link
constexpr int kFieldCharacterDialogRect = 458;               // rect
constexpr int kFieldCharacterDialogPicture1 = 459;           // sprite
constexpr int kFieldCharacterDialogPicture2 = 460;           // sprite
constexpr int kFieldCharacterDialogPicture3 = 461;           // sprite
constexpr int kFieldCharacterDialogPicture4 = 462;           // sprite
constexpr int kFieldCharacterDialogPicture5 = 463;           // sprite
constexpr int kFieldCharacterDialogLineSpacing = 464;        // int
constexpr int kFieldCharacterShown = 502;                    // bool
constexpr int kFieldCharacterScene = 503;                    // link
constexpr int kFieldCharacterFollowing = 504;                // link
constexpr int kFieldCharacterApproaching = 505;              // link
constexpr int kFieldCharacterReachedAction = 506;            // link
constexpr int kFieldCharacterFollowDistance = 507;           // int
constexpr int kFieldCharacterAnimState = 508;                // int
constexpr int kFieldCharacterDirection = 599;                // int
constexpr int kFieldCharacterWalkState = 511;                // int
constexpr int kFieldCharacterPosition = 512;                 // point
constexpr int kFieldCharacterWalkTarget = 513;               // point
constexpr int kFieldCharacterWalkObject = 515;               // link
constexpr int kFieldCharacterCurrentCommand = 517;           // link
constexpr int kFieldCharacterOldLink598 = 598;               // link
constexpr int kFieldCharacterOldInt553 = 553;                // int
constexpr int kFieldCharacterOldInt554 = 554;                // int
constexpr int kFieldCharacterOldInt555 = 555;                // int
constexpr int kFieldCharacterAnimVariant = 564;              // int
constexpr int kFieldCharacterSizePercent = 566;              // int
constexpr int kFieldCharacterVisibility = 595;               // int
constexpr int kFieldCharacterVisibilityTarget = 596;         // int
constexpr int kFieldCharacterVisibilityFadeTime = 597;       // int
constexpr int kFieldCharacterItems = 663;                    // link list
constexpr int kFieldCharacterTint = 664;                     // int
constexpr int kFieldCharacterApproachPoint = 734;            // point

// Outfits (table 17)
constexpr int kFieldOutfitWalkAnimations = 267;              // link list
constexpr int kFieldOutfitTalkAnimations = 268;              // link list
constexpr int kFieldOutfitRandomAnimations = 321;            // link list
constexpr int kFieldOutfitOldAnimations = 269;               // link list
constexpr int kFieldOutfitStandAnimations = 383;             // link list
constexpr int kFieldOutfitWalkSpeed = 270;                   // int
constexpr int kFieldOutfitModelFile = 708;                   // path
constexpr int kFieldOutfitModelFloat709 = 709;               // float
constexpr int kFieldOutfitCameraHeight = 710;                // int
constexpr int kFieldOutfitCameraPitch = 711;                 // int
constexpr int kFieldOutfitModelSwitch712 = 712;              // bool
constexpr int kFieldOutfitLightX = 713;                      // float
constexpr int kFieldOutfitLightY = 714;                      // float
constexpr int kFieldOutfitLightZ = 715;                      // float
constexpr int kFieldOutfitDiffuseColour = 716;               // int
constexpr int kFieldOutfitModelScale = 718;                  // int
constexpr int kFieldOutfitShadow = 719;                      // bool
constexpr int kFieldOutfitShadowTranslucency = 720;          // int
constexpr int kFieldOutfitToon = 721;                        // bool
constexpr int kFieldOutfitToonLevels = 722;                  // int
constexpr int kFieldOutfitContour = 723;                     // bool
constexpr int kFieldOutfitContourColour = 724;               // int
constexpr int kFieldOutfitContourWidth = 725;                // int
constexpr int kFieldOutfitModelTextures = 728;               // path list
constexpr int kFieldOutfitAmbientColour = 729;               // int

// Animations (table 9)
constexpr int kFieldAnimationRandomPause = 184;              // bool
constexpr int kFieldAnimationOldBackward = 185;              // bool
constexpr int kFieldAnimationOldRandomOrder = 186;           // bool
constexpr int kFieldAnimationLoops = 187;                    // int
constexpr int kFieldAnimationPause = 188;                    // int
constexpr int kFieldAnimationPosition = 189;                 // point
constexpr int kFieldAnimationEndAction = 190;                // link
constexpr int kFieldAnimationFrames = 235;                   // sprite list
constexpr int kFieldAnimationMirrors = 284;                  // link
constexpr int kFieldAnimationDirection = 285;                // int
constexpr int kFieldAnimationIsOutfitAnimation = 338;        // bool
constexpr int kFieldAnimationFramePauses = 344;              // bool
constexpr int kFieldAnimationOldSprite = 360;                // sprite
constexpr int kFieldAnimationOldSwitch366 = 366;             // bool
constexpr int kFieldAnimationCentre = 367;                   // point
constexpr int kFieldAnimationFrameObjects = 576;             // link list
constexpr int kFieldAnimationReplayMode = 656;               // int
constexpr int kFieldAnimationModelAnimation = 726;           // int
constexpr int kFieldAnimationModelFps = 727;                 // int

// AnimationFrames (table 28)
constexpr int kFieldAnimationFrameFrame = 571;               // int
constexpr int kFieldAnimationFrameSound = 572;               // path
constexpr int kFieldAnimationFrameVolume = 573;              // int
constexpr int kFieldAnimationFrameBalance = 574;             // int
constexpr int kFieldAnimationFrameAction = 575;              // link

// Models (table 35)
constexpr int kFieldModelFile = 706;                         // path
constexpr int kFieldModelFiles = 707;                        // path list

// CommentSets (table 16)
constexpr int kFieldCommentSetOldTexts = 264;                // link list
constexpr int kFieldCommentSetEntries = 557;                 // link list

// CommentSetEntries (table 27)
constexpr int kFieldCommentSetEntryText = 559;               // link
constexpr int kFieldCommentSetEntryKey = 560;                // link

// Actions (table 7)
constexpr int kFieldActionExecutionType = 159;               // int
constexpr int kFieldActionItem = 160;                        // link
constexpr int kFieldActionCommand = 161;                     // link
constexpr int kFieldActionParts = 162;                       // link list

// ActionParts (table 8)
constexpr int kFieldActionPartCode = 179;                    // int
constexpr int kFieldActionPartTarget = 180;                  // link
constexpr int kFieldActionPartFile = 181;                    // path
constexpr int kFieldActionPartValue1 = 242;                  // int
constexpr int kFieldActionPartTarget2 = 290;                 // link
constexpr int kFieldActionPartValue2 = 291;                  // int
constexpr int kFieldActionPartValue3 = 591;                  // int
constexpr int kFieldActionPartString = 654;                  // string

// Conditions (table 10)
constexpr int kFieldConditionPlain = 193;                    // bool
constexpr int kFieldConditionValue = 194;                    // bool
constexpr int kFieldConditionNegate = 195;                   // bool
constexpr int kFieldConditionNegateFirst = 196;              // bool
constexpr int kFieldConditionNegateSecond = 197;             // bool
constexpr int kFieldConditionCombination = 198;              // int
constexpr int kFieldConditionFirst = 199;                    // link
constexpr int kFieldConditionSecond = 200;                   // link

// Values (table 20)
constexpr int kFieldValueValue = 328;                        // int
constexpr int kFieldValueRandom = 345;                       // bool
constexpr int kFieldValueMin = 346;                          // int
constexpr int kFieldValueMax = 347;                          // int
constexpr int kFieldValueString = 632;                       // string
constexpr int kFieldValueOldInt376 = 376;                    // int

// Scripts (table 30)
constexpr int kFieldScriptSource = 652;                      // string
constexpr int kFieldScriptKind = 653;                        // int

// ScriptVariables (table 34)
constexpr int kFieldScriptVariableValueType = 695;           // int
constexpr int kFieldScriptVariableKeyType = 694;             // int
constexpr int kFieldScriptVariableValue = 696;               // string
constexpr int kFieldScriptVariableGlobal = 697;              // bool
constexpr int kFieldScriptVariableMembers = 698;             // link list

// Texts (table 14)
constexpr int kFieldTextLanguages = 253;                     // link list

// TextLanguages (table 19)
constexpr int kFieldTextLanguageText = 256;                  // string
constexpr int kFieldTextLanguageSpeech = 257;                // path
constexpr int kFieldTextLanguageLanguage = 258;              // link

// Fonts (table 3)
constexpr int kFieldFontPicture = 248;                       // sprite
constexpr int kFieldFontRects = 143;                         // rect list
constexpr int kFieldFontAlphabet = 249;                      // string
constexpr int kFieldFontSpacing = 250;                       // int
constexpr int kFieldFontLineHeight = 540;                    // int
constexpr int kFieldFontSpaceWidth = 623;                    // int
constexpr int kFieldFontWrap = 634;                          // bool
constexpr int kFieldFontWrapWidth = 635;                     // int
constexpr int kFieldFontKerning = 703;                       // string

// Dialogs (table 11)
constexpr int kFieldDialogParts = 202;                       // link list

// DialogParts (table 12)
constexpr int kFieldDialogPartCondition = 204;               // link
constexpr int kFieldDialogPartOldSwitch219 = 219;            // bool
constexpr int kFieldDialogPartInvertCondition = 614;         // bool
constexpr int kFieldDialogPartText = 205;                    // link
constexpr int kFieldDialogPartAction = 206;                  // link
constexpr int kFieldDialogPartChosenAction = 655;            // link
constexpr int kFieldDialogPartText2 = 286;                   // link
constexpr int kFieldDialogPartReturnMode = 287;              // int
constexpr int kFieldDialogPartOnce = 288;                    // bool
constexpr int kFieldDialogPartSubDialog = 289;               // link
constexpr int kFieldDialogPartLineText = 465;                // link
constexpr int kFieldDialogPartUseLineText = 466;             // bool
constexpr int kFieldDialogPartAvailable = 317;               // bool

// Particles (table 22)
constexpr int kFieldParticlePicture = 392;                   // path
constexpr int kFieldParticleBlendMode = 393;                 // int
constexpr int kFieldParticleColumns = 394;                   // int
constexpr int kFieldParticleRows = 395;                      // int
constexpr int kFieldParticleLayout = 396;                    // int
constexpr int kFieldParticleX = 397;                         // float
constexpr int kFieldParticleY = 398;                         // float
constexpr int kFieldParticleShape = 399;                     // int
constexpr int kFieldParticleBoxWidth = 400;                  // float
constexpr int kFieldParticleBoxHeight = 401;                 // float
constexpr int kFieldParticleBoxDepth = 402;                  // float
constexpr int kFieldParticleCapacity = 403;                  // int
constexpr int kFieldParticleRate = 404;                      // float
constexpr int kFieldParticleSpreadX = 405;                   // int
constexpr int kFieldParticleSpreadY = 406;                   // int
constexpr int kFieldParticleSizeMin = 407;                   // float
constexpr int kFieldParticleSizeMax = 408;                   // float
constexpr int kFieldParticleSpeedMin = 409;                  // float
constexpr int kFieldParticleSpeedMax = 410;                  // float
constexpr int kFieldParticleLifeMin = 411;                   // int
constexpr int kFieldParticleLifeMax = 412;                   // int
constexpr int kFieldParticleColourA = 413;                   // int
constexpr int kFieldParticleColourB = 414;                   // int
constexpr int kFieldParticleAngleX = 415;                    // int
constexpr int kFieldParticleAngleZ = 416;                    // int
constexpr int kFieldParticleColourCurveCount = 417;          // int
constexpr int kFieldParticleTargetColour0 = 418;             // int
constexpr int kFieldParticleTargetColour1 = 419;             // int
constexpr int kFieldParticleTargetColour2 = 420;             // int
constexpr int kFieldParticleTargetColour3 = 421;             // int
constexpr int kFieldParticleColourCurve0 = 422;              // float list
constexpr int kFieldParticleColourCurve1 = 423;              // float list
constexpr int kFieldParticleColourCurve2 = 424;              // float list
constexpr int kFieldParticleColourCurve3 = 425;              // float list
constexpr int kFieldParticleColourCurveInts0 = 426;          // int list
constexpr int kFieldParticleColourCurveInts1 = 427;          // int list
constexpr int kFieldParticleColourCurveInts2 = 428;          // int list
constexpr int kFieldParticleColourCurveInts3 = 429;          // int list
constexpr int kFieldParticleForceMode = 430;                 // int
constexpr int kFieldParticleForceStrength = 431;             // float
constexpr int kFieldParticleForceAngleX = 432;               // int
constexpr int kFieldParticleForceAngleZ = 433;               // int
constexpr int kFieldParticleForceCentreX = 434;              // float
constexpr int kFieldParticleForceCentreY = 435;              // float
constexpr int kFieldParticleForceCentreZ = 436;              // float
constexpr int kFieldParticleDamping = 437;                   // float
constexpr int kFieldParticleSizeCurve = 438;                 // float list
constexpr int kFieldParticleSizeCurveInts = 439;             // int list
constexpr int kFieldParticleLastFrame = 443;                 // int
constexpr int kFieldParticleFrameCurve = 444;                // float list
constexpr int kFieldParticleFrameCurveInts = 445;            // int list

// ParticleContainers (table 23)
constexpr int kFieldParticleContainerParticles = 451;        // link list
constexpr int kFieldParticleContainerFloat446 = 446;         // float
constexpr int kFieldParticleContainerFloat447 = 447;         // float
constexpr int kFieldParticleContainerPreRunTime = 442;       // int

// ActiveActions (table 25)
constexpr int kFieldActiveActionAction = 625;                // link
constexpr int kFieldActiveActionPartStarted = 488;           // bool
constexpr int kFieldActiveActionPartIndex = 489;             // int
constexpr int kFieldActiveActionSkipLevel = 490;             // int
constexpr int kFieldActiveActionPaused = 491;                // bool
constexpr int kFieldActiveActionPauseElapsed = 492;          // int

// ActiveAnimations (table 26)
constexpr int kFieldActiveAnimationAnimation = 626;          // link
constexpr int kFieldActiveAnimationLoopsLeft = 493;          // int
constexpr int kFieldActiveAnimationBackward = 541;           // bool
constexpr int kFieldActiveAnimationFrame = 494;              // int
constexpr int kFieldActiveAnimationPoint495 = 495;           // point
constexpr int kFieldActiveAnimationPosition = 496;           // point
constexpr int kFieldActiveAnimationInt497 = 497;             // int
constexpr int kFieldActiveAnimationSizePercent = 499;        // int
constexpr int kFieldActiveAnimationRandomPauseRunning = 500; // bool
constexpr int kFieldActiveAnimationRandomPauseLength = 501;  // int
constexpr int kFieldActiveAnimationRandomCycleFrames = 542;  // int
constexpr int kFieldActiveAnimationPreloaded = 577;          // bool
constexpr int kFieldActiveAnimationActive = 580;             // bool
constexpr int kFieldActiveAnimationFirstFrame = 644;         // int
constexpr int kFieldActiveAnimationLastFrame = 645;          // int
constexpr int kFieldActiveAnimationExplicit = 691;           // bool

// ActiveTexts (table 24)
constexpr int kFieldActiveTextText = 624;                    // link
constexpr int kFieldActiveTextRest = 521;                    // string
constexpr int kFieldActiveTextSegment = 522;                 // string
constexpr int kFieldActiveTextPosition = 523;                // point
constexpr int kFieldActiveTextDuration = 524;                // int
constexpr int kFieldActiveTextElapsed = 525;                 // int
constexpr int kFieldActiveTextFont = 526;                    // link
constexpr int kFieldActiveTextBackground = 527;              // bool
constexpr int kFieldActiveTextOldOwner = 528;                // link
constexpr int kFieldActiveTextRunning = 529;                 // bool
constexpr int kFieldActiveTextWaitsForSpeech = 530;          // bool
constexpr int kFieldActiveTextOwner = 684;                   // link
